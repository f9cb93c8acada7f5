// The simple controls: label, buttons, check box, edit and memo, group box, panel.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "control.h"
#include "graphics.h"

namespace winui {

class Label : public Control {
 public:
  Label(const Window& parent, const std::string& text, int left, int top, int width, int height,
        DWORD style = SS_LEFT | SS_NOPREFIX);
  // Text colour (0x00BBGGRR); CLR_INVALID keeps the system's.
  void SetColor(COLORREF color);
  // A font of the control's own (name, size in points, bold).
  void SetFontStyle(const std::string& name, int points, bool bold);
  bool HandleColor(HDC dc, HBRUSH& brush) override;
  bool HandleCommand(WORD code) override;
  std::function<void()> OnClick;  // needs SS_NOTIFY in the style
  ~Label() override;

 private:
  COLORREF color_ = CLR_INVALID;
  HFONT ownFont_ = nullptr;
};

class Button : public Control {
 public:
  Button(const Window& parent, const std::string& caption, int left, int top, int width, int height,
         DWORD style = BS_PUSHBUTTON);
  bool HandleCommand(WORD code) override;
  // Runs OnClick and, inside a modal form, ends the loop with ModalResult when it is not 0.
  void Click();
  // A picture left of the caption; the button keeps its own copy.
  void SetIcon(const Icon& icon);
  void SetBitmap(const Bitmap& bitmap);
  void SetDefault(bool isDefault);
  std::function<void()> OnClick;
  int ModalResult = 0;

 private:
  Icon icon_;
  Bitmap bitmap_;
};

class CheckBox : public Button {
 public:
  CheckBox(const Window& parent, const std::string& caption, int left, int top, int width, int height);
  bool Checked() const;
  void SetChecked(bool checked);
};

class Edit : public Control {
 public:
  Edit(const Window& parent, const std::string& text, int left, int top, int width, int height,
       DWORD style = ES_AUTOHSCROLL);
  void SetReadOnly(bool readOnly) { SendMessageA(handle_, EM_SETREADONLY, readOnly, 0); }
  bool HandleCommand(WORD code) override;
  std::function<void()> OnChange;
};

// A multi-line edit; Lines are joined with CR LF. Its vertical scroll bar shows only while there is
// something to scroll.
class Memo : public Edit {
 public:
  Memo(const Window& parent, int left, int top, int width, int height, bool readOnly = true);
  void Clear();
  void AddLine(const std::string& line);
  void SetLines(const std::vector<std::string>& lines);

 private:
  void ShowScrollBarWhenNeeded();
};

class GroupBox : public Control {
 public:
  GroupBox(const Window& parent, const std::string& caption, int left, int top, int width, int height);
};

// A plain container window; controls placed on it report to it and it passes them on.
class Panel : public Control {
 public:
  enum class Bevel { None, Lowered, Raised };
  Panel(const Window& parent, int left, int top, int width, int height, Bevel bevel = Bevel::None);
  ~Panel() override;
  // The background, also behind the labels and pictures on the panel that have no colour of their own.
  void SetColor(COLORREF color);
  std::function<void()> OnResize;

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  Bevel bevel_;
  HBRUSH brush_ = nullptr;
  COLORREF color_ = CLR_INVALID;
};

}  // namespace winui
