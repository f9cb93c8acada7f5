// The borderless, read-only text of the question dialog that shows a program's path in a bold font
// of a colour that the dialog changes while it waits.
#pragma once
#include <windows.h>

#include "control.h"

class QuestionPathMemo : public winui::Control {
 public:
  QuestionPathMemo(const winui::Window& parent, int left, int top, int width, int height);
  ~QuestionPathMemo() override;

  COLORREF FontColor() const { return color_; }
  void SetFontColor(COLORREF color);
  bool HandleColor(HDC dc, HBRUSH& brush) override;

 private:
  COLORREF color_ = 0;
  HFONT font_ = nullptr;
};
