// What forms and controls share: one window handle and the usual properties over it.
#pragma once
#include <windows.h>

#include <string>

namespace winui {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window() = default;

  HWND Handle() const { return handle_; }

  // Position and size in the parent's client coordinates (screen coordinates for top-level windows).
  RECT Bounds() const;
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;

  std::string Text() const;
  void SetText(const std::string& text);
  // The text as the system holds it, characters outside the code page included (a window created
  // through the 8-bit calls may keep only the code page's copy).
  std::wstring WideText() const;
  void SetWideText(const std::wstring& text);
  bool Visible() const { return IsWindowVisible(handle_) != FALSE; }
  void SetVisible(bool visible);
  bool Enabled() const { return IsWindowEnabled(handle_) != FALSE; }
  void SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
  void SetFocus() { ::SetFocus(handle_); }
  void Invalidate() { InvalidateRect(handle_, nullptr, TRUE); }
  void SetFont(HFONT font) { SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

  // Free for the program's own use, as in many form libraries.
  long long Tag = 0;

 protected:
  HWND handle_ = nullptr;
};

}  // namespace winui
