// The application object: title, main form, the message loop with its application-wide message
// handler, the standard error box and the hand-over of work from other threads to the main thread.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

namespace winui {

class Form;

class Application {
 public:
  // Sees every message taken from the main thread's queue before it is dispatched (in the main loop and
  // in modal form loops). Setting handled to true drops the message.
  using MessageHandler = std::function<void(MSG& msg, bool& handled)>;

  static Application& Instance();

  // Creates the hidden application window (owner of menus, receiver of hand-overs). Call once on the
  // main thread before the first form.
  void Initialize();
  bool Initialized() const { return handle_ != nullptr; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  HWND Handle() const { return handle_; }  // the hidden application (task-bar) window

  // The first form made main; Run shows it unless ShowMainForm is false.
  void SetMainForm(Form* form) { mainForm_ = form; }
  Form* MainForm() const { return mainForm_; }
  bool ShowMainForm = true;

  MessageHandler OnMessage;

  // Runs the loop until Terminate (or WM_QUIT).
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Waits for one message and handles it; false when the loop should end.
  bool HandleMessage();
  // Handles every pending message without waiting.
  void ProcessMessages();

  // Shows the application and brings it to the foreground (the main form restored and made visible).
  void Restore();

  // Runs fn on the main thread and waits until it ran; an exception thrown by fn is thrown again to the
  // caller. From the main thread fn runs at once. Runs inside message boxes, menus and modal loops too,
  // since it travels as a message to the application window. Raises Error once the loop has ended.
  void Synchronize(const std::function<void()>& fn);
  bool IsMainThread() const { return GetCurrentThreadId() == mainThreadId_; }

  // The standard error box for an exception that reached a callback or the loop: the message text,
  // the application title as caption, an error icon and OK.
  void ShowException(std::exception_ptr error) noexcept;

  // The plain message box of the application: title as caption, one OK button, no icon.
  void ShowMessage(const std::string& text);
  // A message box owned by the active window with the application title as caption.
  int ShowMessageBox(const std::string& text, UINT flags);
  int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags);

  // The font of every control that the layer creates (the system's message font).
  HFONT Font();

 private:
  Application() = default;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void DispatchOne(MSG& msg);
  void CancelPendingHandOvers();

  HWND handle_ = nullptr;
  DWORD mainThreadId_ = 0;
  std::string title_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  bool loopEnded_ = false;
  HFONT font_ = nullptr;
};

inline Application& App() { return Application::Instance(); }

}  // namespace winui
