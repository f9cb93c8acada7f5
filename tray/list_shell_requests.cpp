/*
 * Carries out shell requests. Each request goes to ShellRequestSeam when one is set, otherwise to
 * ShellExecuteW for Open, or to ShellExecuteExW for Properties.
 */
#include "list_shell_requests.h"

#include <shellapi.h>

#include "wide_text.h"

std::function<void(const ShellRequest&)> ShellRequestSeam;

ShellRequest::ShellRequest(ShellVerb verb, HWND owner, const std::string& file)
    : ShellRequest(verb, owner, winui::Widen(file)) {}

void RunShellRequest(const ShellRequest& request) {
  if (ShellRequestSeam) {
    ShellRequestSeam(request);
    return;
  }
  if (request.verb == ShellVerb::Open) {
    ShellExecuteW(request.owner, L"open", request.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The properties verb is reached through the item's context menu, which SEE_MASK_INVOKEIDLIST
  // makes the shell use.
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.hwnd = request.owner;
  info.lpVerb = L"properties";
  info.lpFile = request.file.c_str();
  ShellExecuteExW(&info);
}
