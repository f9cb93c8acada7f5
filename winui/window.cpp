/*
 * Implements Window's geometry and text accessors as direct Win32 calls on handle_. Bounds turns
 * the screen rectangle into parent client coordinates for child windows, and the width, height and
 * single-edge setters are built on it. Text getters ask for the length, then read into a buffer
 * one longer for the terminator.
 */
#include "window.h"

#include <vector>

namespace winui {

RECT Window::Bounds() const {
  RECT r{};
  GetWindowRect(handle_, &r);
  HWND parent = (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) ? GetParent(handle_) : nullptr;
  // The RECT is passed as its two corner POINTs. Owned top-level windows are not mapped, so they
  // stay in screen coordinates.
  if (parent) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Window::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int Window::Width() const {
  RECT r = Bounds();
  return r.right - r.left;
}

int Window::Height() const {
  RECT r = Bounds();
  return r.bottom - r.top;
}

void Window::SetLeft(int left) {
  // Reads Top() first so the other edge is kept: at (10,20), SetLeft(50) gives (50,20).
  SetWindowPos(handle_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetTop(int top) {
  SetWindowPos(handle_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetSize(int width, int height) {
  SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Window::ClientWidth() const {
  RECT r{};
  GetClientRect(handle_, &r);
  // The client rectangle always starts at 0,0, so right is the width.
  return r.right;
}

int Window::ClientHeight() const {
  RECT r{};
  GetClientRect(handle_, &r);
  return r.bottom;
}

std::string Window::Text() const {
  int length = GetWindowTextLengthA(handle_);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  int got = GetWindowTextA(handle_, buffer.data(), length + 1);
  // Uses the count actually copied, which may be less than the reported length; an empty or failed
  // read gives "".
  return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void Window::SetText(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

std::wstring Window::WideText() const {
  int length = GetWindowTextLengthW(handle_);
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  int got = GetWindowTextW(handle_, buffer.data(), length + 1);
  return std::wstring(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void Window::SetWideText(const std::wstring& text) { SetWindowTextW(handle_, text.c_str()); }

void Window::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

}  // namespace winui
