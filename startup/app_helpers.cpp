#include "app_helpers.h"

#include <windows.h>
#include <shellapi.h>

#include "application.h"

namespace bootwise {

const winui::Icon& ExtractFileIcon(const std::wstring& path) {
  static winui::Icon fileIcon;
  fileIcon.Assign(ExtractIconW(GetModuleHandleW(nullptr), path.c_str(), 0));
  return fileIcon;
}

void PumpDelay(std::uint16_t milliseconds) {
  const DWORD deadline = GetTickCount() + milliseconds;
  for (DWORD now = GetTickCount(); deadline > now && !winui::App().Terminated(); now = GetTickCount()) {
    winui::App().ProcessMessages();
    // Sleep until the next message or the deadline rather than spinning.
    now = GetTickCount();
    if (deadline > now) MsgWaitForMultipleObjects(0, nullptr, FALSE, deadline - now, QS_ALLINPUT);
  }
}

}  // namespace bootwise
