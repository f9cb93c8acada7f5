// Child controls: a standard or layer-owned window class inside a form, a panel or a page. The parent
// passes the notifications that belong to a control (commands, notices, colours, owner drawing) on to
// the control object through RouteToControl.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "window.h"

namespace winui {

class Control : public Window {
 public:
  // unicode: the window is created through the wide calls, so that it keeps text outside the code page.
  Control(const Window& parent, const char* windowClass, const std::string& text, DWORD style, DWORD exStyle,
          int left, int top, int width, int height, bool unicode = false);
  ~Control() override;

  static Control* FromHandle(HWND hwnd);

  // Notifications from the parent; true when handled (result then holds the answer).
  virtual bool HandleCommand(WORD code) { (void)code; return false; }
  virtual bool HandleNotify(NMHDR& header, LRESULT& result) { (void)header; (void)result; return false; }
  virtual bool HandleColor(HDC dc, HBRUSH& brush) { (void)dc; (void)brush; return false; }
  virtual bool HandleDrawItem(DRAWITEMSTRUCT& item) { (void)item; return false; }

 protected:
  // The window procedure of the layer's own control classes (see RegisterControlClass).
  virtual LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Registers a window class whose messages reach ControlProc of the control that owns the window.
  static const char* RegisterControlClass(const char* name, HCURSOR cursor, UINT style = CS_HREDRAW | CS_VREDRAW);

 private:
  static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Passes a parent's message on to the control it concerns. True when a control handled it.
bool RouteToControl(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace winui
