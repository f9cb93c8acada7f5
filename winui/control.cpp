/*
 * Creates child controls and links each window to its Control object through a window property, so
 * that code holding only a handle can find the object. OwnClassProc is the window procedure of
 * classes made by RegisterControlClass: it looks the object up, counts the message as a running
 * handler of the enclosing top-level form and calls the virtual ControlProc through Guarded. A
 * parent's window procedure calls RouteToControl to pass command, notify, colour and owner-draw
 * messages on to the object of the child that sent them.
 */
#include "control.h"

#include "application.h"
#include "error.h"
#include "form.h"
#include "guard.h"
#include "wide_text.h"

namespace winui {
namespace {
constexpr char kControlProperty[] = "WinuiControl";
}

Control::Control(const Window& parent, const char* windowClass, const std::string& text, DWORD style,
                 DWORD exStyle, int left, int top, int width, int height, bool unicode) {
  const DWORD fullStyle = WS_CHILD | WS_VISIBLE | style;
  if (unicode) {
    handle_ = CreateWindowExW(exStyle, Widen(windowClass).c_str(), Widen(text).c_str(), fullStyle, left, top, width,
                              height, parent.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  } else {
    handle_ = CreateWindowExA(exStyle, windowClass, text.c_str(), fullStyle, left, top, width, height,
                              parent.Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  if (!handle_) throw Error(std::string("Cannot create a control of class ") + windowClass + ".");
  // FromHandle reads this property. Messages sent while CreateWindowEx is still running arrive
  // before it is set, so OwnClassProc hands them to DefWindowProcA.
  SetPropA(handle_, kControlProperty, this);
  SetFont(App().Font());
}

Control::~Control() {
  // The property goes first, so messages sent during DestroyWindow no longer reach an object whose
  // derived parts are already destroyed.
  RemovePropA(handle_, kControlProperty);
  DestroyWindow(handle_);
}

Control* Control::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<Control*>(GetPropA(hwnd, kControlProperty)) : nullptr;
}

LRESULT Control::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(handle_, msg, wParam, lParam);
}

const char* Control::RegisterControlClass(const char* name, HCURSOR cursor, UINT style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // A class that is already registered is reused as it is, so the cursor and style passed by later
  // calls have no effect.
  if (!GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc)) {
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = OwnClassProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
  }
  return name;
}

LRESULT CALLBACK Control::OwnClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* control = FromHandle(hwnd);
  if (!control) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // The control's handlers are its form's: the form must outlive them.
  Form::HandlerScope running(Form::FromHandle(GetAncestor(hwnd, GA_ROOT)));
  // The scope makes Form::Release postpone deleting the top-level form until this control's
  // handler has returned.
  return Guarded([&] { return control->ControlProc(msg, wParam, lParam); }, LRESULT{0});
}

bool RouteToControl(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND: {
      // A control's WM_COMMAND carries the sender's handle in lParam and the notification code in
      // HIWORD(wParam). A menu command has a zero lParam, so FromHandle yields null and false is
      // returned.
      Control* control = Control::FromHandle(reinterpret_cast<HWND>(lParam));
      result = 0;
      return control && control->HandleCommand(HIWORD(wParam));
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      Control* control = Control::FromHandle(header->hwndFrom);
      result = 0;
      return control && control->HandleNotify(*header, result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      Control* control = Control::FromHandle(reinterpret_cast<HWND>(lParam));
      HBRUSH brush = nullptr;
      if (!control || !control->HandleColor(reinterpret_cast<HDC>(wParam), brush)) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item->CtlType == ODT_MENU) return false;
      Control* control = Control::FromHandle(item->hwndItem);
      result = TRUE;
      return control && control->HandleDrawItem(*item);
    }
    default:
      return false;
  }
}

}  // namespace winui
