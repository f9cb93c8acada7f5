#include "records.h"

#include <algorithm>
#include <cstdio>

#include "registry_text.h"

namespace guardlet {

namespace {

bool EndsWithExe(std::wstring_view lowerPath) {
  return lowerPath.size() >= 4 && lowerPath.substr(lowerPath.size() - 4) == L".exe";
}

std::wstring CurrentExecutablePath() {
  wchar_t path[MAX_PATH];
  ModuleFilePath(nullptr, path);
  return path;
}

// Records hold only ASCII: a detection code, digits and punctuation, a status word.
std::wstring WidenAscii(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The length of the text's 8-bit form in the code page, or npos when the code page cannot hold it exactly
// (a character would become "?" or a look-alike).
size_t CodePageLength(std::wstring_view text, UINT codePage) {
  if (text.empty()) return 0;
  const bool utf8 = codePage == CP_UTF8;  // takes no default character, holds every valid text
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
  return length <= 0 || lossy ? std::wstring_view::npos : static_cast<size_t>(length);
}

void StorePadded(const wchar_t* keyPath, const std::wstring& valueName, std::wstring_view text, size_t storedBytes) {
  WriteRegString(HKEY_LOCAL_MACHINE, keyPath, valueName.c_str(), PaddedField(text, storedBytes, GetACP()));
}

std::wstring ProgramPathFor(const wchar_t* modulePath, const RecordSources& sources) {
  if (modulePath == nullptr) return CurrentExecutablePath();
  std::wstring path = LowerAscii(modulePath);
  if (EndsWithExe(path)) {
    std::wstring exeName = LowerAscii(sources.currentProcessExeName());
    std::wstring writer = ReadRegString(HKEY_LOCAL_MACHINE, InjectionMapKeyPath, exeName.c_str());
    if (!writer.empty()) return writer;
  }
  return path;
}

}  // namespace

std::wstring LowerAscii(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = LowerAsciiChar(c);
  return lower;
}

void ModuleFilePath(HMODULE module, wchar_t (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length >= MAX_PATH) length = MAX_PATH - 1;  // truncated: terminate it ourselves
  path[length] = L'\0';
}

std::string FormatDetectionTime(const SYSTEMTIME& time) {
  char text[64];
  snprintf(text, sizeof text, "%4d/%2d/%2d-%2d.%2d.%2d", time.wYear, time.wMonth, time.wDay, time.wHour,
           time.wMinute, time.wSecond);
  for (char* c = text; *c; ++c) {
    if (*c == ' ') *c = '0';
  }
  return text;
}

Verdict VerdictOfRecord(std::wstring_view record) {
  if (record.empty()) return VerdictNotJudged;
  const std::string_view enable(EnableSuffix);  // ASCII: compares equal to the same wide characters
  const bool allowed = std::search(record.begin(), record.end(), enable.begin(), enable.end()) != record.end();
  return allowed ? VerdictAllowed : VerdictDenied;
}

Verdict LookupVerdict(const std::wstring& programKey) {
  return VerdictOfRecord(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, programKey.c_str()));
}

std::wstring PaddedField(std::wstring_view text, size_t storedBytes, UINT codePage) {
  const size_t fieldLength = storedBytes - 1;
  std::wstring field(text.substr(0, fieldLength));
  size_t used = CodePageLength(field, codePage);
  if (used == std::wstring_view::npos) used = field.size();
  if (used < fieldLength) field.append(fieldLength - used, L'\0');
  return field;
}

void StoreRecord(const std::wstring& programKey, std::string_view record) {
  StorePadded(ListKeyPath, programKey, WidenAscii(record), RecordStoredBytes);
}

void StoreInjectionMapEntry(const std::wstring& targetExeName, std::wstring_view writerPath) {
  StorePadded(InjectionMapKeyPath, targetExeName, writerPath, InjectionMapStoredBytes);
}

bool CheckAndRecord(const char* detectionCode, const wchar_t* modulePath, const RecordSources& sources) {
  try {
    std::wstring programPath = ProgramPathFor(modulePath, sources);
    if (programPath.empty()) programPath = UnknownProgram;
    const std::wstring programKey = LowerAscii(programPath);

    SYSTEMTIME now = {};
    sources.localTime(&now);
    std::string record = std::string(detectionCode) + FormatDetectionTime(now);

    const Verdict existing = LookupVerdict(programKey);
    if (existing != VerdictNotJudged) {
      const bool allowed = existing == VerdictAllowed;
      record += allowed ? EnableSuffix : DisableSuffix;
      StoreRecord(programKey, record);
      return allowed;
    }

    const size_t slash = programKey.rfind(L'\\');
    const std::wstring_view filePart =
        slash == std::wstring::npos ? std::wstring_view(programKey) : std::wstring_view(programKey).substr(slash);
    if (std::wstring_view(AllowList).find(filePart) != std::wstring_view::npos) return true;

    record += EnableSuffix;
    StoreRecord(programKey, record);
    return true;
  } catch (...) {
    return true;  // out of memory: judge as not yet judged, never fail the host's call
  }
}

}  // namespace guardlet
