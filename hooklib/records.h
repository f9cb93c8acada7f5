// The registry list of judged programs, its detection records and the injection map.
//
// Names and paths are the system's real UTF-16 text, read and written through the wide calls, so that
// programs whose paths differ only in characters outside the ANSI code page keep records of their own.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

namespace guardlet {

inline constexpr wchar_t ListKeyPath[] = L"SOFTWARE\\Orvanne\\Varrow";
inline constexpr wchar_t InjectionMapKeyPath[] = L"SOFTWARE\\Orvanne\\PI";

// Well-known modules that pass unrecorded: ":\" + file name, joined. The leading backslash anchors the
// start of a file part, nothing anchors its end.
inline constexpr wchar_t AllowList[] =
    L":\\designide60.bpl:\\winword.exe:\\lvgui.dll:\\vcl60.bpl:\\browseui.dll:\\idle.dll:\\unikeynt.exe"
    L":\\excel.exe:\\vb6.exe:\\mstscax.dll:\\msswch.dll:\\psmscrlk.dll:\\ksafer.dll:\\ksaferweb.dll"
    L":\\user32.dll:\\msnmsgr.exe:\\roboex32.dll:\\msctf.dll:\\shell32.dll:\\awrem32.exe:\\hhc32.dll"
    L":\\shdocvw.dll";

inline constexpr char EnableSuffix[] = ":ENABLE";
inline constexpr char DisableSuffix[] = ":DISABLE";
inline constexpr wchar_t UnknownProgram[] = L"Unknown Program";

// Stored sizes of the fixed fields, terminating NUL included, in bytes of the ANSI code page as the
// 8-bit registry calls read them back; see PaddedField.
inline constexpr size_t RecordStoredBytes = 101;
inline constexpr size_t InjectionMapStoredBytes = 261;

enum Verdict : int { VerdictDenied = -1, VerdictNotJudged = 0, VerdictAllowed = 1 };

// What the records need from the process around them; tests pass their own.
struct RecordSources {
  // The executable name of the current process as the system's process list gives it ("?" if none).
  std::wstring (*currentProcessExeName)();
  void (*localTime)(SYSTEMTIME* now);
};

// Lower-cases A to Z only; every other character stays.
template <typename Char>
constexpr Char LowerAsciiChar(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}
std::wstring LowerAscii(std::wstring_view text);
template <typename Char>
void LowerAsciiInPlace(Char* text) {
  for (; *text; ++text) *text = LowerAsciiChar(*text);
}

// The full path of a module's file (the process's executable for null), always NUL-terminated, at most
// 259 characters; empty when the system cannot name it.
void ModuleFilePath(HMODULE module, wchar_t (&path)[MAX_PATH]);

// "yyyy/mm/dd-hh.mm.ss" of the given local time.
std::string FormatDetectionTime(const SYSTEMTIME& time);

Verdict VerdictOfRecord(std::wstring_view record);
Verdict LookupVerdict(const std::wstring& programKey);

// A fixed field of storedBytes as REG_SZ data: the text, NULs filling the field, the terminating NUL.
// The field was always counted in bytes of the ANSI code page, and keeps that meaning: a text that the
// code page holds exactly gets as many NULs as its 8-bit form leaves free, so the data that the 8-bit
// calls read back is byte for byte what they always read. A text that the code page cannot hold has
// no 8-bit form; its field is counted in UTF-16 characters instead. A text longer than the field is cut.
std::wstring PaddedField(std::wstring_view text, size_t storedBytes, UINT codePage);

// Stores a record (or map path) padded to its fixed field, so the data is always the same size.
void StoreRecord(const std::wstring& programKey, std::string_view record);
void StoreInjectionMapEntry(const std::wstring& targetExeName, std::wstring_view writerPath);

// Judges a keyboard-spying call whose own lookup found no list value: attributes it to a program (the
// module, the writer recorded in the injection map, or the process's executable when modulePath is null),
// applies the allow list, records the detection and returns true when the call is allowed.
bool CheckAndRecord(const char* detectionCode, const wchar_t* modulePath, const RecordSources& sources);

}  // namespace guardlet
