#include "about_link_label.h"

#include <commctrl.h>

#include "application.h"
#include "list_colours.h"

LinkLabel::LinkLabel(const winui::Window& parent, const std::string& text, int left, int top, int width, int height)
    : Label(parent, text, left, top, width, height, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY) {
  LOGFONTA font{};
  GetObjectA(winui::App().Font(), sizeof font, &font);
  font.lfUnderline = TRUE;
  font_ = CreateFontIndirectA(&font);
  SetFont(font_);
  // As wide as its text, so that only the text is a link.
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  if (extent.cx > 0 && extent.cx < width) SetSize(extent.cx + 1, height);
  SetColor(static_cast<COLORREF>(ColourLink));
  SetWindowSubclass(handle_, SubclassProc, 1, 0);
}

LinkLabel::~LinkLabel() {
  RemoveWindowSubclass(handle_, SubclassProc, 1);
  SetFont(nullptr);
  DeleteObject(font_);
}

LRESULT CALLBACK LinkLabel::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
    return TRUE;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}
