#include "hooking.h"

namespace hooking {

HMODULE ModuleOfAddress(const void* address) {
  const DWORD lastError = GetLastError();
  HMODULE module = nullptr;
  if (address == nullptr ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    module = nullptr;
  }
  SetLastError(lastError);
  return module;
}

}  // namespace hooking
