/*
 * Two Yes/No confirmation boxes that return true only for Yes; the wide one takes a std::wstring,
 * the narrow one a std::string.
 */
#include "questions.h"

namespace bootwise {

namespace {
// No is the default button, so Enter alone declines.
constexpr UINT kYesNoQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
}

bool ConfirmEntryRemoval(HWND owner, const std::wstring& name) {
  return MessageBoxW(owner, (L"Remove [" + name + L"] from this list?").c_str(), L"This action can not be undone!",
                     kYesNoQuestion) == IDYES;
}

bool ConfirmFilterRemoval(HWND owner, const std::string& name) {
  return MessageBoxA(owner, ("Disable [" + name + "] ?").c_str(), "This action can not be undone!", kYesNoQuestion) ==
         IDYES;
}

}  // namespace bootwise
