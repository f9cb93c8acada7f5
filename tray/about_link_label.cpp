/*
 * Draws a label as a link. The constructor narrows the control to its text and installs a subclass
 * for the hand cursor, with id 1; the destructor removes it with the same id. HandleDrawItem
 * paints the text and its underline. Both the width and the underline come from InkWidth, which
 * measures drawn pixels rather than trusting the reported extent.
 */
#include "about_link_label.h"

#include <commctrl.h>

#include "application.h"
#include "list_colours.h"

namespace {

// How far the text's ink reaches when drawn in the font selected into `dc`. The reported extent may run
// past what is drawn (it does under Wine), and an underline as long as the extent would run past the text.
int InkWidth(HDC dc, const std::string& text) {
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  if (extent.cx <= 0 || extent.cy <= 0) return 0;
  // The 16 spare columns let a glyph that overhangs the extent still land in the picture. The
  // negative height makes the DIB top-down, so row y starts at pixels[y * width].
  const int width = extent.cx + 16, height = extent.cy;
  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC scratch = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  // If the scratch DC or the DIB cannot be made, the reported extent is the answer.
  int ink = extent.cx;
  if (scratch && canvas) {
    HGDIOBJ oldCanvas = SelectObject(scratch, canvas);
    HGDIOBJ oldFont = SelectObject(scratch, GetCurrentObject(dc, OBJ_FONT));
    RECT all{0, 0, width, height};
    FillRect(scratch, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(scratch, RGB(0, 0, 0));
    SetBkMode(scratch, TRANSPARENT);
    TextOutA(scratch, 0, 0, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    ink = 0;
    // Each row is searched from the right, and only down to the widest ink found so far; the alpha
    // byte is ignored. Example: ink that ends in column 37 gives 38.
    for (int y = 0; y < height; ++y)
      for (int x = width - 1; x >= ink; --x)
        if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
          ink = x + 1;
          break;
        }
    SelectObject(scratch, oldFont);
    SelectObject(scratch, oldCanvas);
  }
  if (canvas) DeleteObject(canvas);
  if (scratch) DeleteDC(scratch);
  return ink;
}

}  // namespace

LinkLabel::LinkLabel(const winui::Window& parent, const std::string& text, int left, int top, int width, int height)
    : Label(parent, text, left, top, width, height, SS_OWNERDRAW | SS_NOTIFY) {
  // As wide as its text, so that only the text is a link.
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, winui::App().Font());
  const int ink = InkWidth(dc, text);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  // The label only ever shrinks. With a width of 200 and ink of 120 it becomes 121 wide; no ink
  // keeps the given size.
  if (ink > 0 && ink < width) SetSize(ink + 1, height);
  SetColor(static_cast<COLORREF>(ColourLink));
  SetWindowSubclass(handle_, SubclassProc, 1, 0);
}

LinkLabel::~LinkLabel() { RemoveWindowSubclass(handle_, SubclassProc, 1); }

bool LinkLabel::HandleDrawItem(DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, winui::App().Font());
  const std::string text = Text();
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  // Centres the line of text: a 17-pixel rectangle and a 13-pixel font put the top 2 pixels down.
  const int top = r.top + (r.bottom - r.top - metrics.tmHeight) / 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(ColourLink));
  TextOutA(dc, r.left, top, text.c_str(), static_cast<int>(text.size()));
  // The underline ends where the text's ink ends.
  RECT line{r.left, top + metrics.tmAscent + 1, r.left + InkWidth(dc, text), top + metrics.tmAscent + 2};
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColourLink));
  FillRect(dc, &line, brush);
  DeleteObject(brush);
  SelectObject(dc, oldFont);
  return true;
}

LRESULT CALLBACK LinkLabel::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Returning TRUE after setting the hand keeps the default handling from putting the arrow back.
  if (msg == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
    return TRUE;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}
