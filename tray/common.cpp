#include "common.h"

#include <shellapi.h>

#include "registry.h"
#include "wide_text.h"

winui::Icon FileIcon;
bool FileIconFound = false;

void AddRichText(winui::RichEdit& edit, const std::string& text, const std::string& fontName, int size, long colour,
                 unsigned styles) {
  if (!fontName.empty()) edit.SetSelFontName(fontName);
  edit.SetSelStyles(styles);
  if (colour >= 0) edit.SetSelColor(static_cast<COLORREF>(colour));
  if (size > 0) edit.SetSelSize(size);
  edit.SetSelText(text);
}

void WriteSetting(const std::string& name, const std::string& value) {
  winui::Registry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (reg.OpenKey(SettingsKeyPath, true)) reg.WriteString(name, value);
}

std::string ReadSetting(const std::string& name) {
  winui::Registry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  return reg.OpenKey(SettingsKeyPath, true) ? reg.ReadString(name) : std::string();
}

void HideFromTaskList() {
  using RegisterServiceProcessFn = DWORD(WINAPI*)(DWORD, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto registerServiceProcess =
      kernel ? reinterpret_cast<RegisterServiceProcessFn>(GetProcAddress(kernel, "RegisterServiceProcess")) : nullptr;
  if (registerServiceProcess) registerServiceProcess(0, 1);
}

namespace {

// Calls a routine of Wtsapi32, loaded for this one call; false when the library or routine is missing.
template <typename Fn, typename... Args>
bool CallWtsapi(const char* routine, Args... args) {
  HMODULE wtsapi = LoadLibraryA("Wtsapi32.dll");
  if (!wtsapi) return false;
  auto fn = reinterpret_cast<Fn>(GetProcAddress(wtsapi, routine));
  bool result = fn && fn(args...) != FALSE;
  FreeLibrary(wtsapi);
  return result;
}

}  // namespace

bool RegisterSessionNotification(HWND window, DWORD flags) {
  return CallWtsapi<BOOL(WINAPI*)(HWND, DWORD)>("WTSRegisterSessionNotification", window, flags);
}

bool UnregisterSessionNotification(HWND window) {
  return CallWtsapi<BOOL(WINAPI*)(HWND)>("WTSUnRegisterSessionNotification", window);
}

void InvertWindowFrame(HWND window) {
  if (!window || !IsWindow(window)) return;
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  RECT r{};
  GetWindowRect(window, &r);
  OffsetRect(&r, -r.left, -r.top);
  int w = r.right, h = r.bottom;
  if (!IsRectEmpty(&r)) {
    // Top and bottom bars own the corners; the side bars fill the height between them, so every frame
    // pixel is inverted exactly once. All extents are positive: systems differ by a pixel in where a
    // bar with a negative extent starts, which would leave a gap and a doubly inverted line.
    PatBlt(dc, 0, 0, w, 3, DSTINVERT);
    PatBlt(dc, 0, 3, 3, h - 6, DSTINVERT);
    PatBlt(dc, w - 3, 3, 3, h - 6, DSTINVERT);
    PatBlt(dc, 0, h - 3, w, 3, DSTINVERT);
  }
  ReleaseDC(window, dc);
}

winui::Icon& GetFileIcon(const std::string& path) { return GetFileIcon(winui::Widen(path)); }

winui::Icon& GetFileIcon(const std::wstring& path) {
  HICON icon = ExtractIconW(GetModuleHandleW(nullptr), path.c_str(), 0);
  FileIcon.Assign(icon);
  FileIconFound = winui::Icon::Usable(icon);
  return FileIcon;
}
