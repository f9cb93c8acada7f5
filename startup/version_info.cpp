/*
 * Reads a file's version resource and keeps the standard strings found in its first translation's
 * string table as two parallel lists, with name and value at the same index. SelectFile clears the
 * lists and reads only for an existing file. ReadVersionStrings appends without clearing, so
 * SelectFile is the call that keeps the lists fresh. ValueOf searches them.
 */
#include "version_info.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "text_rules.h"

namespace bootwise {
namespace {

constexpr const char* StandardKeys[] = {"CompanyName",    "FileDescription",  "FileVersion", "InternalName",
                                        "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"};

bool IsExistingFile(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void TGetVersionInfoFromFile::InitLists() {
  stringValues_.clear();
  stringNames_.clear();
  fileName_.clear();
}

void TGetVersionInfoFromFile::SelectFile(const std::string& fileName) {
  stringValues_.clear();
  stringNames_.clear();
  if (IsExistingFile(fileName)) {
    fileName_ = fileName;
    ReadVersionStrings();
  } else {
    fileName_.clear();
  }
}

void TGetVersionInfoFromFile::ReadVersionStrings() {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(fileName_.c_str(), &ignored);
  if (size == 0) return;
  // Ten zeroed bytes of slack behind the block.
  std::unique_ptr<char[]> block(new (std::nothrow) char[size + 10]());
  if (!block || !GetFileVersionInfoA(fileName_.c_str(), 0, size, block.get())) return;

  void* root = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.get(), "\\", &root, &length)) return;
  void* translations = nullptr;
  // The translation table holds pairs of WORDs; fewer than four bytes means no pair, so nothing is
  // read.
  if (!VerQueryValueA(block.get(), "\\VarFileInfo\\Translation", &translations, &length) || length < 4) return;
  WORD language = 0, codePage = 0;
  std::memcpy(&language, translations, sizeof language);
  std::memcpy(&codePage, static_cast<char*>(translations) + 2, sizeof codePage);

  char tablePath[32];
  // Language 0x0407 with code page 0x04E4 gives "\StringFileInfo\040704E4\", 25 characters, which
  // fits the buffer.
  std::snprintf(tablePath, sizeof tablePath, "\\StringFileInfo\\%04X%04X\\", language, codePage);
  for (const char* key : StandardKeys) {
    void* value = nullptr;
    if (!VerQueryValueA(block.get(), (tablePath + std::string(key)).c_str(), &value, &length)) return;
    if (length == 0) continue;
    const char* text = static_cast<const char*>(value);
    stringNames_.push_back(key);
    // strnlen bounds the copy by the reported length, so a value without a terminating null still
    // stops inside the block; the text is copied before the block is freed.
    stringValues_.emplace_back(text, strnlen(text, length));
  }
}

std::string TGetVersionInfoFromFile::ValueOf(const std::string& key) const {
  const std::string wanted = LowerAscii<char>(key);
  for (size_t i = 0; i < stringNames_.size(); ++i)
    if (LowerAscii<char>(stringNames_[i]) == wanted) return stringValues_[i];
  return {};
}

}  // namespace bootwise
