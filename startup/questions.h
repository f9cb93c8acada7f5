// The confirmation boxes that guard the startup manager's removals (Yes/No, No the default).
#pragma once
#include <windows.h>

#include <string>

namespace bootwise {

// "Remove [<name>] from this list?" titled "This action can not be undone!"; true for Yes.
bool ConfirmEntryRemoval(HWND owner, const std::wstring& name);

// "Disable [<name>] ?" titled "This action can not be undone!"; true for Yes.
bool ConfirmFilterRemoval(HWND owner, const std::string& name);

}  // namespace bootwise
