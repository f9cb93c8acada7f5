/*
 * Runs a single-threaded application. Instance holds the one Application, and Initialize creates
 * its hidden window on the thread that becomes the main thread. Run, HandleMessage and
 * ProcessMessages feed messages to DispatchOne, which offers each to OnMessage first and then to
 * dialog-key handling before dispatching it. Synchronize lets other threads run a function on the
 * main thread: it posts WM_HAND_OVER pointing at a record on the caller's stack and waits on its
 * event. handOverLock and loopOver ensure nothing is posted after the loop ends, when
 * CancelPendingHandOvers releases any remaining waiters.
 */
#include "application.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>

#include "error.h"
#include "form.h"
#include "guard.h"
#include "menu.h"
#include "page_control.h"

namespace winui {
namespace {

constexpr UINT WM_HAND_OVER = WM_APP + 0x301;
constexpr char kWindowClass[] = "WinuiApplication";

// Lives on the waiting thread's stack and is valid only until done is signalled.
struct HandOver {
  const std::function<void()>* fn;
  HANDLE done;
  std::exception_ptr error;
  bool cancelled = false;
};

std::mutex handOverLock;         // orders posting against the end of the loop
std::atomic<bool> loopOver{false};

// The exception is captured so it reaches the waiting thread instead of leaving the window
// procedure; SetEvent comes last because the waiter may return and destroy the record right after
// it.
void RunHandOver(HandOver* h) {
  try {
    (*h->fn)();
  } catch (...) {
    h->error = std::current_exception();
  }
  SetEvent(h->done);
}

std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error.";
  }
}

}  // namespace

void ReportException(std::exception_ptr error) noexcept { App().ShowException(error); }

Application& Application::Instance() {
  static Application app;
  return app;
}

void Application::Initialize() {
  // A second call does nothing, so the main thread is the one that called first.
  if (handle_) return;
  mainThreadId_ = GetCurrentThreadId();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  RegisterClassExA(&wc);
  handle_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            0, 0, 0, nullptr, nullptr, instance, nullptr);
  // handle_ stays null on failure, so a later call tries again.
  if (!handle_) throw Error("Cannot create the application window.");
}

void Application::SetTitle(const std::string& title) {
  title_ = title;
  if (handle_) SetWindowTextA(handle_, title_.c_str());
}

LRESULT CALLBACK Application::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HAND_OVER) {
    RunHandOver(reinterpret_cast<HandOver*>(lParam));
    return 0;
  }
  LRESULT result = 0;
  // A message the menu-owner handler does not take goes to DefWindowProcA.
  if (Guarded([&] { return HandleMenuOwnerMessage(msg, wParam, lParam, result); }, false)) return result;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Application::DispatchOne(MSG& msg) {
  bool handled = false;
  if (OnMessage) Guarded([&] { OnMessage(msg, handled); });
  if (handled) return;
  if (msg.hwnd) {
    // Key handling follows the top-level window, so controls nested in child windows still get
    // their form's Tab and mnemonic handling; Alt+letter tries tab mnemonics before
    // IsDialogMessageA.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    Form* form = Form::FromHandle(root);
    if (form && form->DialogKeys && msg.message == WM_SYSCHAR &&
        PageControl::SelectTabByMnemonic(root, static_cast<char>(msg.wParam)))
      return;
    if (form && form->DialogKeys && IsDialogMessageA(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

bool Application::HandleMessage() {
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  // GetMessageA returns 0 for WM_QUIT and -1 on failure; both end the loop.
  if (got == 0 || got == -1) {
    terminated_ = true;
    return false;
  }
  DispatchOne(msg);
  // Also false when a handler called Terminate during dispatch.
  return !terminated_;
}

void Application::ProcessMessages() {
  MSG msg;
  while (!terminated_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageA returns WM_QUIT like any other message, so the quit is caught here and
    // consumed.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    DispatchOne(msg);
  }
}

void Application::Run() {
  if (mainForm_ && ShowMainForm) Guarded([&] { mainForm_->Show(); });
  while (!terminated_ && HandleMessage()) {
  }
  // Threads still waiting in Synchronize are woken with an error instead of waiting forever.
  CancelPendingHandOvers();
}

void Application::Terminate() {
  // A second call posts no second quit message.
  if (terminated_) return;
  terminated_ = true;
  // A menu open on this thread would keep its own loop running past the quit message.
  EndMenu();
  PostQuitMessage(0);
}

void Application::CancelPendingHandOvers() {
  std::lock_guard<std::mutex> lock(handOverLock);
  // Set under the lock: a Synchronize that takes the lock after this sees loopOver and does not
  // post, and one that posted earlier is found by the peek below.
  loopOver = true;
  MSG msg;
  bool quit = false;
  while (handle_ && PeekMessageA(&msg, handle_, WM_HAND_OVER, WM_HAND_OVER, PM_REMOVE)) {
    // The quit message passes any filter; keep it for whoever loops next.
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    auto* h = reinterpret_cast<HandOver*>(msg.lParam);
    if (msg.message != WM_HAND_OVER || !h) continue;
    h->cancelled = true;
    SetEvent(h->done);
  }
  // Posted again only after the loop, otherwise the peek would keep finding it.
  if (quit) PostQuitMessage(0);
}

void Application::Synchronize(const std::function<void()>& fn) {
  // On the main thread the function runs directly; posting would wait for a loop that this very
  // wait blocks.
  if (IsMainThread()) {
    fn();
    return;
  }
  HandOver h{&fn, CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
  if (!h.done) throw Error("Cannot create an event for the main thread.");
  bool posted;
  {
    std::lock_guard<std::mutex> lock(handOverLock);
    posted = !loopOver && handle_ && PostMessageA(handle_, WM_HAND_OVER, 0, reinterpret_cast<LPARAM>(&h));
  }
  // Waits until the main thread runs the function or cancels it, so the main thread must keep
  // pumping messages.
  if (posted) WaitForSingleObject(h.done, INFINITE);
  CloseHandle(h.done);
  // An unposted hand-over (loop over, no window, failed post) and a cancelled one both raise; the
  // function's own exception is rethrown on this thread.
  if (!posted || h.cancelled) throw Error("The application has ended.");
  if (h.error) std::rethrow_exception(h.error);
}

void Application::Restore() {
  if (!mainForm_) return;
  HWND main = mainForm_->Handle();
  if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
  mainForm_->Show();
  SetForegroundWindow(main);
}

void Application::ShowException(std::exception_ptr error) noexcept {
  try {
    std::string text = ExceptionText(error);
    ::MessageBoxA(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ::MessageBoxA(nullptr, "Out of memory.", "Error", MB_OK | MB_ICONSTOP);
  }
}

void Application::ShowMessage(const std::string& text) {
  ::MessageBoxA(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK);
}

int Application::ShowMessageBox(const std::string& text, UINT flags) { return ShowMessageBox(text, title_, flags); }

int Application::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  return ::MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}

HFONT Application::Font() {
  // Created once from the system's message font and cached; when that fails, the stock
  // DEFAULT_GUI_FONT is used.
  if (!font_) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      font_ = CreateFontIndirectA(&metrics.lfMessageFont);
    if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  return font_;
}

}  // namespace winui
