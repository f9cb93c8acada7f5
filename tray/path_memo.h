// A program's path as the list window and the question dialog show it: a read-only, borderless,
// multi-line text on its parent's background, in a bold font of its own whose colour can change. It
// keeps the path's characters outside the code page (WideText, SetWideText).
#pragma once
#include <windows.h>

#include "control.h"

class PathMemo : public winui::Control {
 public:
  // font: the memo's bold font, which it owns from here on; style: further edit styles.
  PathMemo(const winui::Window& parent, int left, int top, int width, int height, HFONT font, DWORD style = 0);
  ~PathMemo() override;

  COLORREF FontColor() const { return color_; }
  void SetFontColor(COLORREF color);
  bool HandleColor(HDC dc, HBRUSH& brush) override;

 private:
  COLORREF color_ = 0;
  HFONT font_;
};

// A new bold font of the same face and size as `font`.
HFONT CreateBoldFont(HFONT font);
