// Top-level windows registered under their own class name (the name other programs find them by),
// with a replaceable window procedure and nestable modal loops.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "window.h"

namespace winui {

class MenuItem;

enum class CloseAction { None, Hide, Terminate };

class Form : public Window {
 public:
  using WindowProcFn = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

  // Creates the window hidden. The class is registered on first use under className; its icon is the
  // program's icon resource 1 when there is one. An owned window (owner: another form or the
  // application window) has no task-bar button of its own.
  Form(const std::string& className, const std::string& caption, int width, int height,
       DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0, HWND owner = nullptr);
  ~Form() override;

  static Form* FromHandle(HWND hwnd);

  // Frees a form made with new: at once, or, while one of its handlers runs (a click that opened a
  // menu or a message box, for instance), hides it now and frees it from the message loop once the
  // outermost handler has returned. Free forms that the program replaces while it runs this way.
  static void Release(Form* form);

  // Marks a handler of a form as running while it lives; the layer sets one around every message of
  // a form and of its own controls.
  class HandlerScope {
   public:
    explicit HandlerScope(Form* form);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    Form* form_;
  };
  const std::string& ClassName() const { return className_; }

  // Replaces the window procedure; an empty function restores the form's own. The replacement passes
  // what it does not handle to DefaultWindowProc.
  void SetWindowProc(WindowProcFn fn) { windowProc_ = std::move(fn); }
  LRESULT DefaultWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return WndProc(msg, wParam, lParam); }

  void Show();
  void Hide() { ShowWindow(handle_, SW_HIDE); }
  void BringToFront();
  void SetClientSize(int width, int height);
  void CenterOnScreen();
  // Keeps the window above all others (SWP_NOMOVE | SWP_NOSIZE).
  void MakeTopmost();
  // Takes the window out of the topmost band, to the top of the others.
  void LeaveTopmost();
  // Puts an owned form into the Alt+Tab list while it is visible, without a task-bar button of its
  // own. Call before the form is first shown.
  void KeepInSwitchList();
  void SetMainMenu(MenuItem* menu);
  void SetIcon(HICON icon);

  // Shows the form modally: the other windows of the thread are disabled and a message loop runs until
  // ModalResult is set (by a button with a modal result, by SetModalResult or by closing: IDCANCEL).
  // Loops nest; hand-overs and timers keep running inside.
  int ShowModal();
  bool InModalLoop() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Asks the form to close, as the close box does.
  void Close() { SendMessageA(handle_, WM_CLOSE, 0, 0); }

  // Tab, arrows, Enter and Escape move between the controls as in a dialog box.
  bool DialogKeys = true;

  std::function<void()> OnActivate;
  std::function<void()> OnShow;
  std::function<void()> OnResize;
  std::function<void(bool& canClose)> OnCloseQuery;
  // Called for a close outside a modal loop; the action starts as Terminate for the main form and as
  // Hide for the others.
  std::function<void(CloseAction& action)> OnClose;

 protected:
  // The form's own window procedure: controls' notifications, menus, the events above.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void HandleClose();

  std::string className_;
  WindowProcFn windowProc_;
  bool switchListOnly_ = false;
  int handlersRunning_ = 0;
  bool releasePending_ = false;
  bool modal_ = false;
  int modalResult_ = 0;
};

}  // namespace winui
