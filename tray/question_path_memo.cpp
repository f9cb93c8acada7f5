/*
 * A read-only multi-line edit that shows its text in a bold copy of the application font.
 * HandleColor applies the stored colour at each repaint, and the control owns the bold font it
 * creates.
 */
#include "question_path_memo.h"

#include "application.h"

QuestionPathMemo::QuestionPathMemo(const winui::Window& parent, int left, int top, int width, int height)
    : Control(parent, "EDIT", "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, left, top, width, height) {
  LOGFONTA font{};
  GetObjectA(winui::App().Font(), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  font_ = CreateFontIndirectA(&font);
  if (font_) SetFont(font_);
}

QuestionPathMemo::~QuestionPathMemo() {
  // The font is detached before it is deleted, so the edit never holds a deleted font.
  SetFont(nullptr);
  if (font_) DeleteObject(font_);
}

void QuestionPathMemo::SetFontColor(COLORREF color) {
  color_ = color;
  // Only repaints; HandleColor applies the new colour when the control is drawn.
  Invalidate();
}

bool QuestionPathMemo::HandleColor(HDC dc, HBRUSH& brush) {
  // The parent's colour behind the text, as for a label.
  SetTextColor(dc, color_);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  brush = GetSysColorBrush(COLOR_BTNFACE);
  return true;
}
