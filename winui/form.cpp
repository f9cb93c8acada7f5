#include "form.h"

#include <shobjidl.h>

#include <set>
#include <vector>

#include "application.h"
#include "control.h"
#include "error.h"
#include "guard.h"
#include "menu.h"

namespace winui {
namespace {

constexpr char kFormProperty[] = "WinuiForm";
// Posted to a form that is kept in the Alt+Tab list once it shows: the shell gives such a window a
// task-bar button as it becomes visible, and it can be taken away only afterwards.
constexpr UINT WM_REMOVE_TASK_BUTTON = WM_APP + 0x303;

// Takes a window's button off the task bar; Alt+Tab still lists the window.
void RemoveTaskButton(HWND hwnd) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ITaskbarList* taskbar = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                 reinterpret_cast<void**>(&taskbar)))) {
    if (SUCCEEDED(taskbar->HrInit())) taskbar->DeleteTab(hwnd);
    taskbar->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

// Posted to a released form when its last handler has returned: it is freed from the message loop,
// after the control that reported the event is done with it too.
constexpr UINT WM_RELEASE_FORM = WM_APP + 0x302;

void RegisterFormClass(const std::string& name, WNDPROC proc) {
  static std::set<std::string> registered;
  if (registered.count(name)) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name.c_str();
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  if (!RegisterClassExA(&wc)) throw Error("Cannot register the window class " + name + ".");
  registered.insert(name);
}

// The windows a modal loop disables, to enable them again afterwards.
struct DisabledWindows {
  std::vector<HWND> windows;
  HWND modal;
};

BOOL CALLBACK DisableOtherWindow(HWND hwnd, LPARAM param) {
  auto* disabled = reinterpret_cast<DisabledWindows*>(param);
  if (hwnd != disabled->modal && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    disabled->windows.push_back(hwnd);
    EnableWindow(hwnd, FALSE);
  }
  return TRUE;
}

}  // namespace

Form::Form(const std::string& className, const std::string& caption, int width, int height, DWORD style,
           DWORD exStyle, HWND owner)
    : className_(className) {
  if (!App().Initialized()) App().Initialize();
  RegisterFormClass(className_, FormProc);
  handle_ = CreateWindowExA(exStyle | WS_EX_CONTROLPARENT, className_.c_str(), caption.c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, width, height, owner, nullptr, GetModuleHandleA(nullptr),
                            this);
  if (!handle_) throw Error("Cannot create the window " + caption + ".");
  if (!App().MainForm()) App().SetMainForm(this);
}

Form::~Form() {
  if (App().MainForm() == this) App().SetMainForm(nullptr);
  // From here on the window's messages go to the system's default handling only: the derived parts of
  // this object, which a replaced window procedure may use, are gone.
  RemovePropA(handle_, kFormProperty);
  DestroyWindow(handle_);
}

Form* Form::FromHandle(HWND hwnd) { return hwnd ? static_cast<Form*>(GetPropA(hwnd, kFormProperty)) : nullptr; }

void Form::Release(Form* form) {
  if (!form) return;
  if (form->handlersRunning_ == 0) {
    delete form;
    return;
  }
  form->releasePending_ = true;
  form->Hide();
}

Form::HandlerScope::HandlerScope(Form* form) : form_(form) {
  if (form_) ++form_->handlersRunning_;
}

Form::HandlerScope::~HandlerScope() {
  if (form_ && --form_->handlersRunning_ == 0 && form_->releasePending_)
    PostMessageA(form_->handle_, WM_RELEASE_FORM, 0, 0);
}

LRESULT CALLBACK Form::FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->handle_ = hwnd;
    SetPropA(hwnd, kFormProperty, form);
  }
  Form* form = FromHandle(hwnd);
  if (!form) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_RELEASE_FORM) {
    // Handlers that run again meanwhile post anew when they return.
    if (form->releasePending_ && form->handlersRunning_ == 0) delete form;
    return 0;
  }
  HandlerScope running(form);
  return Guarded(
      [&] { return form->windowProc_ ? form->windowProc_(msg, wParam, lParam) : form->WndProc(msg, wParam, lParam); },
      LRESULT{0});
}

LRESULT Form::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (msg) {
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) == 0 && MenuItem::ClickById(LOWORD(wParam))) return 0;
      if (lParam == 0 && LOWORD(wParam) == IDCANCEL && modal_) {
        modalResult_ = IDCANCEL;
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && OnActivate) OnActivate();
      break;
    case WM_SHOWWINDOW:
      if (wParam && switchListOnly_) PostMessageA(handle_, WM_REMOVE_TASK_BUTTON, 0, 0);
      if (wParam && OnShow) OnShow();
      break;
    case WM_REMOVE_TASK_BUTTON:
      if (IsWindowVisible(handle_)) RemoveTaskButton(handle_);
      return 0;
    case WM_SIZE:
      if (OnResize) OnResize();
      break;
    case WM_CLOSE:
      HandleClose();
      return 0;
    default:
      break;
  }
  if (RouteToControl(msg, wParam, lParam, result)) return result;
  if (HandleMenuOwnerMessage(msg, wParam, lParam, result)) return result;
  return DefWindowProcA(handle_, msg, wParam, lParam);
}

void Form::HandleClose() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return;
  if (modal_) {
    modalResult_ = IDCANCEL;
    return;
  }
  CloseAction action = App().MainForm() == this ? CloseAction::Terminate : CloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::Hide) Hide();
  if (action == CloseAction::Terminate) App().Terminate();
}

void Form::Show() {
  ShowWindow(handle_, SW_SHOW);
  BringToFront();
}

void Form::BringToFront() {
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(handle_);
}

void Form::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)), GetMenu(handle_) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_EXSTYLE)));
  SetSize(r.right - r.left, r.bottom - r.top);
}

void Form::CenterOnScreen() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetBounds(work.left + (work.right - work.left - Width()) / 2, work.top + (work.bottom - work.top - Height()) / 2,
            Width(), Height());
}

void Form::KeepInSwitchList() {
  switchListOnly_ = true;
  // Alt+Tab lists an owned window only with this style, which brings a task-bar button along.
  SetWindowLongPtrA(handle_, GWL_EXSTYLE, GetWindowLongPtrA(handle_, GWL_EXSTYLE) | WS_EX_APPWINDOW);
}

void Form::MakeTopmost() { SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void Form::LeaveTopmost() {
  SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!(GetWindowLongPtrA(handle_, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
  // Wine keeps an owned window in the band while its owner is the first window below the band. The
  // owners go to the bottom then, the root owner first, since each must stay below what it owns.
  std::vector<HWND> owners;
  for (HWND owner = GetWindow(handle_, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) owners.push_back(owner);
  for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner)
    SetWindowPos(*owner, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Form::SetMainMenu(MenuItem* menu) {
  ::SetMenu(handle_, menu ? menu->Handle() : nullptr);
  DrawMenuBar(handle_);
}

void Form::SetIcon(HICON icon) {
  SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

int Form::ShowModal() {
  if (modal_) throw Error("The window is already shown modally.");
  DisabledWindows disabled{{}, handle_};
  EnumThreadWindows(GetCurrentThreadId(), DisableOtherWindow, reinterpret_cast<LPARAM>(&disabled));
  HWND previous = GetActiveWindow();
  modal_ = true;
  modalResult_ = 0;
  EnableWindow(handle_, TRUE);
  Show();
  while (modalResult_ == 0 && App().HandleMessage()) {
  }
  modal_ = false;
  for (HWND hwnd : disabled.windows) EnableWindow(hwnd, TRUE);
  Hide();
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  return modalResult_;
}

}  // namespace winui
