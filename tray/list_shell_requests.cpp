#include "list_shell_requests.h"

#include <shellapi.h>

std::function<void(const ShellRequest&)> ShellRequestSeam;

void RunShellRequest(const ShellRequest& request) {
  if (ShellRequestSeam) {
    ShellRequestSeam(request);
    return;
  }
  if (request.verb == ShellVerb::Open) {
    ShellExecuteA(request.owner, "open", request.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.hwnd = request.owner;
  info.lpVerb = "properties";
  info.lpFile = request.file.c_str();
  ShellExecuteExA(&info);
}
