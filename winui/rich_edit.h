// A rich edit control with the attributes of its selection (font name, size, colour, styles).
#pragma once
#include <windows.h>

#include <richedit.h>

#include <string>

#include "control.h"

namespace winui {

// Font style bits.
inline constexpr unsigned StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8;

struct TextAttributes {
  std::string name;
  int size = 0;  // points
  COLORREF color = 0;
  unsigned styles = 0;  // FontStyle bits
};

class RichEdit : public Control {
 public:
  RichEdit(const Window& parent, int left, int top, int width, int height, bool readOnly = true);

  // The attributes at the selection (or the caret), and changes to them; text typed or inserted at the
  // caret takes them.
  TextAttributes SelAttributes() const;
  void SetSelFontName(const std::string& name);
  void SetSelSize(int points);
  void SetSelColor(COLORREF color);
  void SetSelStyles(unsigned styles);

  // Replaces the selection; the caret ends behind the new text.
  void SetSelText(const std::string& text);
  void Select(int start, int length);
  void Clear();
  // The plain text (paragraphs end with CR).
  std::string PlainText() const;

 private:
  void ApplyFormat(CHARFORMAT2A& format);
};

}  // namespace winui
