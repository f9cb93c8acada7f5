/*
 * Shows a path in a read-only edit control with its own font and text colour. HandleColor answers
 * the colour request with the stored colour on the button-face background.
 */
#include "path_memo.h"

PathMemo::PathMemo(const winui::Window& parent, int left, int top, int width, int height, HFONT font, DWORD style)
    : Control(parent, "EDIT", "", ES_MULTILINE | ES_READONLY | style, 0, left, top, width, height, true),
      font_(font) {
  if (font_) SetFont(font_);
}

PathMemo::~PathMemo() {
  // The font is detached before it is deleted.
  SetFont(nullptr);
  if (font_) DeleteObject(font_);
}

void PathMemo::SetFontColor(COLORREF color) {
  color_ = color;
  Invalidate();
}

bool PathMemo::HandleColor(HDC dc, HBRUSH& brush) {
  // The parent's colour behind the text, as for a label.
  SetTextColor(dc, color_);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  brush = GetSysColorBrush(COLOR_BTNFACE);
  return true;
}

HFONT CreateBoldFont(HFONT font) {
  LOGFONTA description{};
  // The face and size description of font is copied, and only its weight is changed.
  GetObjectA(font, sizeof description, &description);
  description.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&description);
}
