#include "records.h"

#include <cstdio>

#include "registry_text.h"

namespace guardlet {

namespace {

bool EndsWithExe(std::string_view lowerPath) {
  return lowerPath.size() >= 4 && lowerPath.substr(lowerPath.size() - 4) == ".exe";
}

std::string CurrentExecutablePath() {
  char path[MAX_PATH];
  ModuleFilePath(nullptr, path);
  return path;
}

void StorePadded(const char* keyPath, const std::string& valueName, std::string_view text, size_t storedBytes) {
  std::string field(storedBytes - 1, '\0');
  field.replace(0, text.size() < field.size() ? text.size() : field.size(), text.substr(0, field.size()));
  WriteRegString(HKEY_LOCAL_MACHINE, keyPath, valueName.c_str(), field);
}

std::string ProgramPathFor(const char* modulePath, const RecordSources& sources) {
  if (modulePath == nullptr) return CurrentExecutablePath();
  std::string path = LowerAscii(modulePath);
  if (EndsWithExe(path)) {
    std::string exeName = LowerAscii(sources.currentProcessExeName());
    std::string writer = ReadRegString(HKEY_LOCAL_MACHINE, InjectionMapKeyPath, exeName.c_str());
    if (!writer.empty()) return writer;
  }
  return path;
}

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAsciiChar(c);
  return lower;
}

void ModuleFilePath(HMODULE module, char (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length >= MAX_PATH) length = MAX_PATH - 1;  // truncated: terminate it ourselves
  path[length] = '\0';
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

Verdict VerdictOfRecord(std::string_view record) {
  if (record.empty()) return VerdictNotJudged;
  return record.find(EnableSuffix) != std::string_view::npos ? VerdictAllowed : VerdictDenied;
}

Verdict LookupVerdict(const std::string& programKey) {
  return VerdictOfRecord(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, programKey.c_str()));
}

void StoreRecord(const std::string& programKey, std::string_view record) {
  StorePadded(ListKeyPath, programKey, record, RecordStoredBytes);
}

void StoreInjectionMapEntry(const std::string& targetExeName, std::string_view writerPath) {
  StorePadded(InjectionMapKeyPath, targetExeName, writerPath, InjectionMapStoredBytes);
}

bool CheckAndRecord(const char* detectionCode, const char* modulePath, const RecordSources& sources) {
  try {
    std::string programPath = ProgramPathFor(modulePath, sources);
    if (programPath.empty()) programPath = UnknownProgram;
    const std::string programKey = LowerAscii(programPath);

    SYSTEMTIME now = {};
    sources.localTime(&now);
    std::string record = std::string(detectionCode) + FormatDetectionTime(now);

    const Verdict existing = VerdictOfRecord(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, programKey.c_str()));
    if (existing != VerdictNotJudged) {
      const bool allowed = existing == VerdictAllowed;
      record += allowed ? EnableSuffix : DisableSuffix;
      StoreRecord(programKey, record);
      return allowed;
    }

    const size_t slash = programKey.rfind('\\');
    const std::string_view filePart =
        slash == std::string::npos ? std::string_view(programKey) : std::string_view(programKey).substr(slash);
    if (std::string_view(AllowList).find(filePart) != std::string_view::npos) return true;

    record += EnableSuffix;
    StoreRecord(programKey, record);
    return true;
  } catch (...) {
    return true;  // out of memory: judge as not yet judged, never fail the host's call
  }
}

}  // namespace guardlet
