// Reads the standard version strings of a file: the string table of its first translation only.
#pragma once
#include <string>
#include <vector>

namespace bootwise {

class TGetVersionInfoFromFile {
 public:
  TGetVersionInfoFromFile() { InitLists(); }

  // Empties both lists and the file name.
  void InitLists();
  // Empties both lists; then, when `fileName` names an existing file (not a folder), keeps the name
  // and reads its strings, else leaves the name empty. The name is used exactly as given.
  void SelectFile(const std::string& fileName);
  // Appends the strings of FileName(), in the order of the standard keys, to the two lists. Reading
  // stops at the first key that cannot be queried; a key with an empty value is skipped.
  void ReadVersionStrings();
  // The value read under `key` (ASCII letters compared without case), or empty text.
  std::string ValueOf(const std::string& key) const;

  const std::string& FileName() const { return fileName_; }
  const std::vector<std::string>& StringValues() const { return stringValues_; }
  const std::vector<std::string>& StringNames() const { return stringNames_; }

 private:
  std::string fileName_;
  std::vector<std::string> stringValues_;
  std::vector<std::string> stringNames_;  // the key of each value, at the same index
};

}  // namespace bootwise
