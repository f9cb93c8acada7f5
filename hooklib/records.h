// The registry list of judged programs, its detection records and the injection map.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

namespace guardlet {

inline constexpr char ListKeyPath[] = "SOFTWARE\\Orvanne\\Varrow";
inline constexpr char InjectionMapKeyPath[] = "SOFTWARE\\Orvanne\\PI";

// Well-known modules that pass unrecorded: ":\" + file name, joined. The leading backslash anchors the
// start of a file part, nothing anchors its end.
inline constexpr char AllowList[] =
    ":\\designide60.bpl:\\winword.exe:\\lvgui.dll:\\vcl60.bpl:\\browseui.dll:\\idle.dll:\\unikeynt.exe"
    ":\\excel.exe:\\vb6.exe:\\mstscax.dll:\\msswch.dll:\\psmscrlk.dll:\\ksafer.dll:\\ksaferweb.dll"
    ":\\user32.dll:\\msnmsgr.exe:\\roboex32.dll:\\msctf.dll:\\shell32.dll:\\awrem32.exe:\\hhc32.dll"
    ":\\shdocvw.dll";

inline constexpr char EnableSuffix[] = ":ENABLE";
inline constexpr char DisableSuffix[] = ":DISABLE";
inline constexpr char UnknownProgram[] = "Unknown Program";

// Stored sizes of the fixed fields, terminating NUL included.
inline constexpr size_t RecordStoredBytes = 101;
inline constexpr size_t InjectionMapStoredBytes = 261;

enum Verdict : int { VerdictDenied = -1, VerdictNotJudged = 0, VerdictAllowed = 1 };

// What the records need from the process around them; tests pass their own.
struct RecordSources {
  // The executable name of the current process as the system's process list gives it ("?" if none).
  std::string (*currentProcessExeName)();
  void (*localTime)(SYSTEMTIME* now);
};

// Lower-cases A to Z only; every other byte stays.
inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerAscii(std::string_view text);
inline void LowerAsciiInPlace(char* text) {
  for (; *text; ++text) *text = LowerAsciiChar(*text);
}

// The full path of a module's file (the process's executable for null), always NUL-terminated, at most
// 259 characters; empty when the system cannot name it.
void ModuleFilePath(HMODULE module, char (&path)[MAX_PATH]);

// "yyyy/mm/dd-hh.mm.ss" of the given local time.
std::string FormatDetectionTime(const SYSTEMTIME& time);

Verdict VerdictOfRecord(std::string_view record);
Verdict LookupVerdict(const std::string& programKey);

// Stores a record (or map path) NUL-padded to its fixed field, so the data is always the same size.
void StoreRecord(const std::string& programKey, std::string_view record);
void StoreInjectionMapEntry(const std::string& targetExeName, std::string_view writerPath);

// Judges a keyboard-spying call whose own lookup found no list value: attributes it to a program (the
// module, the writer recorded in the injection map, or the process's executable when modulePath is null),
// applies the allow list, records the detection and returns true when the call is allowed.
bool CheckAndRecord(const char* detectionCode, const char* modulePath, const RecordSources& sources);

}  // namespace guardlet
