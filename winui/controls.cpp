/*
 * Implements the concrete controls: Label, Button, CheckBox, Edit and Memo over the standard
 * STATIC, BUTTON and EDIT classes, and Panel over a class the layer registers. They react to the
 * notifications their parent routes to them by overriding HandleCommand or HandleColor and calling
 * their std::function events. A panel is itself a parent and routes its children's notifications
 * the way a form does. Label and Panel delete the GDI objects they created when those are replaced
 * and in their destructors.
 */
#include "controls.h"

#include "application.h"
#include "form.h"
#include "menu.h"

namespace winui {

Label::Label(const Window& parent, const std::string& text, int left, int top, int width, int height, DWORD style)
    : Control(parent, "STATIC", text, style, 0, left, top, width, height) {}

Label::~Label() {
  if (ownFont_) DeleteObject(ownFont_);
}

void Label::SetColor(COLORREF color) {
  color_ = color;
  Invalidate();
}

void Label::SetFontStyle(const std::string& name, int points, bool bold) {
  LOGFONTA font{};
  // Starts from the application font, so an empty name or points <= 0 keep the system font's
  // values; only the weight is always set.
  GetObjectA(App().Font(), sizeof font, &font);
  if (!name.empty()) lstrcpynA(font.lfFaceName, name.c_str(), LF_FACESIZE);
  if (points > 0) {
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height. For example, 10 points at 96 dpi gives
    // -MulDiv(10, 96, 72) = -13.
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
  }
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  HFONT created = CreateFontIndirectA(&font);
  // The new font is set before the old one is deleted, so the control never holds a deleted font.
  SetFont(created);
  if (ownFont_) DeleteObject(ownFont_);
  ownFont_ = created;
}

bool Label::HandleColor(HDC dc, HBRUSH& brush) {
  if (color_ == CLR_INVALID) return false;
  SetTextColor(dc, color_);
  SetBkMode(dc, TRANSPARENT);
  brush = GetSysColorBrush(COLOR_BTNFACE);
  return true;
}

bool Label::HandleCommand(WORD code) {
  if (code != STN_CLICKED || !OnClick) return false;
  OnClick();
  return true;
}

Button::Button(const Window& parent, const std::string& caption, int left, int top, int width, int height,
               DWORD style)
    : Control(parent, "BUTTON", caption, WS_TABSTOP | style, 0, left, top, width, height) {}

bool Button::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

void Button::Click() {
  if (!Enabled()) return;
  if (OnClick) OnClick();
  // The modal result is applied after OnClick, and only while the button's top-level form runs
  // ShowModal. Anywhere else, a non-zero ModalResult does nothing.
  if (ModalResult != 0) {
    Form* form = Form::FromHandle(GetAncestor(handle_, GA_ROOT));
    if (form && form->InModalLoop()) form->SetModalResult(ModalResult);
  }
}

void Button::SetIcon(const Icon& icon) {
  icon_ = icon;
  SendMessageA(handle_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon_.Empty() ? nullptr : icon_.Handle()));
}

void Button::SetBitmap(const Bitmap& bitmap) {
  bitmap_ = bitmap;
  SendMessageA(handle_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_.Handle()));
}

void Button::SetDefault(bool isDefault) {
  SendMessageA(handle_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

CheckBox::CheckBox(const Window& parent, const std::string& caption, int left, int top, int width, int height)
    : Button(parent, caption, left, top, width, height, BS_AUTOCHECKBOX) {}

bool CheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

Edit::Edit(const Window& parent, const std::string& text, int left, int top, int width, int height, DWORD style)
    : Control(parent, "EDIT", text, WS_TABSTOP | style, WS_EX_CLIENTEDGE, left, top, width, height) {}

bool Edit::HandleCommand(WORD code) {
  if (code != EN_CHANGE || !OnChange) return false;
  OnChange();
  return true;
}

Memo::Memo(const Window& parent, int left, int top, int width, int height, bool readOnly)
    : Edit(parent, "", left, top, width, height,
           ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (readOnly ? ES_READONLY : 0)) {}

void Memo::Clear() {
  SetText("");
  ShowScrollBarWhenNeeded();
}

void Memo::AddLine(const std::string& line) {
  // An empty selection at the end makes EM_REPLACESEL append. A separator goes in only after
  // existing text: an empty memo given "a" and then "b" holds "a\r\nb".
  int end = GetWindowTextLengthA(handle_);
  SendMessageA(handle_, EM_SETSEL, end, end);
  std::string text = (end > 0 ? "\r\n" : "") + line;
  SendMessageA(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  ShowScrollBarWhenNeeded();
}

void Memo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  SetText(text);
  ShowScrollBarWhenNeeded();
}

void Memo::ShowScrollBarWhenNeeded() {
  // The edit control keeps a bar that has nothing to scroll as two lone arrows; once hidden, the control
  // shows it again by itself when its text outgrows it.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (!GetScrollInfo(handle_, SB_VERT, &info)) return;
  // A page of 0 counts as 1. For example, a range of 0..9 (10 units) with a page of 12 hides the
  // bar, and with a page of 5 shows it.
  const int page = static_cast<int>(info.nPage > 0 ? info.nPage : 1);
  ShowScrollBar(handle_, SB_VERT, info.nMax - info.nMin + 1 > page);
}

GroupBox::GroupBox(const Window& parent, const std::string& caption, int left, int top, int width, int height)
    : Control(parent, "BUTTON", caption, BS_GROUPBOX, 0, left, top, width, height) {}

Panel::Panel(const Window& parent, int left, int top, int width, int height, Bevel bevel)
    : Control(parent, RegisterControlClass("WinuiPanel", LoadCursorA(nullptr, IDC_ARROW)), "",
              WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, left, top, width, height),
      bevel_(bevel) {}

Panel::~Panel() {
  if (brush_) DeleteObject(brush_);
}

void Panel::SetColor(COLORREF color) {
  if (brush_) DeleteObject(brush_);
  brush_ = CreateSolidBrush(color);
  color_ = color;
  Invalidate();
}

LRESULT Panel::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Children's notifications come first; the panel's own brush answers a static colour message
  // only if no child handled it.
  if (RouteToControl(msg, wParam, lParam, result)) return result;
  if (msg == WM_CTLCOLORSTATIC && brush_) {
    SetBkColor(reinterpret_cast<HDC>(wParam), color_);
    return reinterpret_cast<LRESULT>(brush_);
  }
  if (HandleMenuOwnerMessage(msg, wParam, lParam, result)) return result;
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(handle_, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush_ ? brush_ : GetSysColorBrush(COLOR_BTNFACE));
      if (bevel_ != Bevel::None) DrawEdge(reinterpret_cast<HDC>(wParam), &r, bevel_ == Bevel::Raised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
      // Returning 1 reports the background as erased, so nothing paints over the fill and the
      // bevel.
      return 1;
    }
    case WM_SIZE:
      if (OnResize) OnResize();
      // The whole panel is invalidated, because the bevel runs along the edges and moves when the
      // size changes.
      InvalidateRect(handle_, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return Control::ControlProc(msg, wParam, lParam);
}

}  // namespace winui
