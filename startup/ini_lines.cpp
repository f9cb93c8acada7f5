#include "ini_lines.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "text_rules.h"

namespace bootwise {

namespace {

// Closes a file handle when it goes out of scope.
struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20)), written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The security descriptor of a file (owner, group and access list); empty when it cannot be read.
std::vector<BYTE> FileSecurity(const std::string& path, SECURITY_INFORMATION parts) {
  DWORD size = 0;
  GetFileSecurityA(path.c_str(), parts, nullptr, 0, &size);
  std::vector<BYTE> descriptor(size);
  if (size == 0 || !GetFileSecurityA(path.c_str(), parts, descriptor.data(), size, &size)) descriptor.clear();
  return descriptor;
}

HANDLE CreateLike(const std::string& path, DWORD attributes, std::vector<BYTE>& descriptor) {
  SECURITY_ATTRIBUTES security{sizeof security, descriptor.empty() ? nullptr : descriptor.data(), FALSE};
  return CreateFileA(path.c_str(), GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, 0, &security, CREATE_ALWAYS, attributes,
                     nullptr);
}

// Writes the replacement of `original` with the original's attributes and security, so that a hidden
// system file stays one and keeps who may read or change it.
bool WriteReplacement(const std::string& original, const std::string& path, std::string_view bytes,
                      DWORD attributes) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  attributes &= kKept;
  if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
  SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  std::vector<BYTE> descriptor = FileSecurity(original, parts);
  FileHandle file{CreateLike(path, attributes, descriptor)};
  if (file.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_OWNER) {
    // Only an administrator may give a file another owner; the access list is what matters.
    parts = DACL_SECURITY_INFORMATION;
    descriptor = FileSecurity(original, parts);
    file.handle = CreateLike(path, attributes, descriptor);
  }
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  // Set once more on the open file: a new file's rights may be narrowed on creation (under Wine by the
  // process's file mode mask).
  if (!descriptor.empty()) SetKernelObjectSecurity(file.handle, parts, descriptor.data());
  return WriteAll(file.handle, bytes) && FlushFileBuffers(file.handle);
}

// True when we may change and replace the file. The replacement gets the file's access list, so this
// also tells that we may remove the replacement again should the final move fail.
bool MayReplace(const std::string& path) {
  FileHandle file{CreateFileA(path.c_str(), DELETE | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr)};
  return file.handle != INVALID_HANDLE_VALUE;
}

}  // namespace

std::string IniLineText(std::string_view line) { return LowerAscii(TrimControls(line)); }

IniLineKind ClassifyIniLine(std::string_view text) {
  for (std::string_view word : {"load", "run", "device"}) {
    if (StartsWith(text, word)) return IniLineKind::Active;
    if (!text.empty() && text.front() == ';' && StartsWith(text.substr(1), word)) return IniLineKind::Commented;
  }
  return IniLineKind::Other;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FileHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart > (1ll << 30)) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) || !got)
      return std::nullopt;
    done += got;
  }
  char extra;
  DWORD got = 0;  // a file that grew while we read it was not read completely
  if (!ReadFile(file.handle, &extra, 1, &got, nullptr) || got) return std::nullopt;
  return bytes;
}

std::vector<std::string> SplitIniLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<IniRow> LoadIniRows(const std::string& path) {
  std::vector<IniRow> rows;
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return rows;
  for (const std::string& line : SplitIniLines(*bytes)) {
    std::string text = IniLineText(line);
    IniLineKind kind = ClassifyIniLine(text);
    if (kind != IniLineKind::Other) rows.push_back({text, kind == IniLineKind::Active});
  }
  return rows;
}

std::string ToggledIniText(std::string_view bytes, std::string_view lineText, bool activate) {
  std::string out;
  out.reserve(bytes.size() + 64);
  for (std::string line : SplitIniLines(bytes)) {
    if (IniLineText(line) == lineText) {
      size_t first = 0;
      while (first < line.size() && static_cast<unsigned char>(line[first]) <= 32) ++first;
      if (activate && first < line.size() && line[first] == ';')
        line.erase(first, 1);
      else if (!activate)
        line.insert(first, 1, ';');
    }
    out += line;
    out += "\r\n";
  }
  return out;
}

bool ToggleIniLine(const std::string& path, std::string_view lineText, bool activate) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) || !MayReplace(path))
    return false;
  const std::string newPath = path + ".new";
  if (WriteReplacement(path, newPath, ToggledIniText(*bytes, lineText, activate), attributes) &&
      MoveFileExA(newPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileA(newPath.c_str());
  return false;
}

std::string WindowsFilePath(const std::string& name) {
  char buffer[MAX_PATH];
  UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length) + "\\" + name;
}

}  // namespace bootwise
