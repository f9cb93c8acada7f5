/*
 * Wraps a Rich Edit 2.0 control and loads its library once, before the window class is first used.
 * Each selection getter and setter exchanges a CHARFORMAT2A through EM_GETCHARFORMAT or
 * EM_SETCHARFORMAT with SCF_SELECTION. Changes therefore apply to the selected text, or, when the
 * selection is empty, to text inserted at the caret.
 */
#include "rich_edit.h"

#include <richedit.h>

#include <vector>

namespace winui {
namespace {

const char* RichEditClass() {
  // The function-local static loads the library on first use and keeps it loaded. The constructor
  // calls this before creating the window, so the class exists by then.
  static HMODULE library = LoadLibraryA("riched20.dll");
  (void)library;
  return RICHEDIT_CLASSA;
}

}  // namespace

RichEdit::RichEdit(const Window& parent, int left, int top, int width, int height, bool readOnly)
    : Control(parent, RichEditClass(), "", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (readOnly ? ES_READONLY : 0),
              WS_EX_CLIENTEDGE, left, top, width, height) {}

TextAttributes RichEdit::SelAttributes() const {
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  SendMessageA(handle_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  TextAttributes attributes;
  attributes.name = format.szFaceName;
  // yHeight is in twips, 20 to a point, so 240 reads as 12. The division drops fractions:
  // 10.5-point text (210 twips) reads as 10.
  attributes.size = format.yHeight / 20;
  attributes.color = format.crTextColor;
  attributes.styles = ((format.dwEffects & CFE_BOLD) ? StyleBold : 0) | ((format.dwEffects & CFE_ITALIC) ? StyleItalic : 0) |
                      ((format.dwEffects & CFE_UNDERLINE) ? StyleUnderline : 0) |
                      ((format.dwEffects & CFE_STRIKEOUT) ? StyleStrikeOut : 0);
  return attributes;
}

void RichEdit::ApplyFormat(CHARFORMAT2A& format) {
  format.cbSize = sizeof format;
  SendMessageA(handle_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void RichEdit::SetSelFontName(const std::string& name) {
  CHARFORMAT2A format{};
  format.dwMask = CFM_FACE;
  // lstrcpynA cuts the name to LF_FACESIZE - 1 characters plus the NUL.
  lstrcpynA(format.szFaceName, name.c_str(), LF_FACESIZE);
  ApplyFormat(format);
}

void RichEdit::SetSelSize(int points) {
  CHARFORMAT2A format{};
  format.dwMask = CFM_SIZE;
  // Points are converted to twips: 12 points sends 240.
  format.yHeight = points * 20;
  ApplyFormat(format);
}

void RichEdit::SetSelColor(COLORREF color) {
  CHARFORMAT2A format{};
  format.dwMask = CFM_COLOR;
  format.crTextColor = color;
  ApplyFormat(format);
}

void RichEdit::SetSelStyles(unsigned styles) {
  CHARFORMAT2A format{};
  // All four style masks are set, so any style missing from the argument is switched off rather
  // than left unchanged.
  format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  format.dwEffects = ((styles & StyleBold) ? CFE_BOLD : 0) | ((styles & StyleItalic) ? CFE_ITALIC : 0) |
                     ((styles & StyleUnderline) ? CFE_UNDERLINE : 0) | ((styles & StyleStrikeOut) ? CFE_STRIKEOUT : 0);
  ApplyFormat(format);
}

void RichEdit::SetSelText(const std::string& text) {
  SendMessageA(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void RichEdit::Select(int start, int length) {
  // A negative length sets cpMax to -1, which selects from start to the end. Select(2, 3) selects
  // from 2 to 5.
  CHARRANGE range{start, length < 0 ? -1 : start + length};
  SendMessageA(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichEdit::Clear() { SetText(""); }

std::string RichEdit::PlainText() const {
  GETTEXTLENGTHEX lengthRequest{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  LRESULT length = SendMessageA(handle_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthRequest), 0);
  // GTL_NUMCHARS counts characters, so the count is doubled to leave room for multibyte ANSI
  // characters, plus room for the NUL.
  std::vector<char> buffer(static_cast<size_t>(length) * 2 + 2);
  GETTEXTEX request{};
  request.cb = static_cast<DWORD>(buffer.size());
  request.flags = GT_DEFAULT;
  request.codepage = CP_ACP;
  SendMessageA(handle_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

}  // namespace winui
