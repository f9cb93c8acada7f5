// The version-string reader against small resource-only libraries built with windres.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "version_info.h"

using bootwise::TGetVersionInfoFromFile;

namespace {

std::string BinFile(const std::string& name) {
  char path[MAX_PATH];
  std::string exe(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  return exe.substr(0, exe.find_last_of('\\') + 1) + name;
}

// One expected reading: the library file, the string keys in the order the reader must report
// them, and two values it must return; an empty expected value means the key is absent.
struct Fixture {
  const char* file;
  std::vector<std::string> names;
  const char* company;
  const char* copyright;
};

TEST(VersionInfo, ReadsTheFirstTranslationInKeyOrderUpToTheFirstMissingKey) {
  // The value the full fixture's ProductName must read back as: 18 + 290 = 308 characters, more
  // than MAX_PATH.
  const std::string longName = "Long product name " + std::string(290, 'x');
  const Fixture fixtures[] = {
      {"version_full.dll",
       {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFilename",
        "ProductName", "ProductVersion"},
       "Orvanne Test Works", "Copyright (C) Microsoft Corp. 1981-2007"},
      {"version_two_translations.dll",
       {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright"},
       "Deutsche Firma", "Copyright (C) microsoft corp."},
      {"version_missing_string.dll", {"CompanyName", "FileDescription"}, "Orvanne Test Works", ""},
  };
  TGetVersionInfoFromFile reader;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    // The same reader serves every fixture, so each SelectFile must replace whatever the previous
    // file left behind.
    reader.SelectFile(BinFile(f.file));
    EXPECT_EQ(reader.FileName(), BinFile(f.file));
    EXPECT_EQ(reader.StringNames(), f.names);
    EXPECT_EQ(reader.StringValues().size(), f.names.size());
    EXPECT_EQ(reader.ValueOf("CompanyName"), f.company);
    EXPECT_EQ(reader.ValueOf("LegalCopyright"), f.copyright);
  }
  reader.SelectFile(BinFile("version_full.dll"));
  EXPECT_EQ(reader.ValueOf("ProductName"), longName);
}

// A copy of the full fixture whose InternalName value header reports a length of 0.
std::string CopyWithZeroLengthInternalName() {
  std::ifstream in(BinFile("version_full.dll"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::u16string key = u"InternalName";
  const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
  const size_t at = bytes.find(keyBytes);
  // The String header before a key is wLength, wValueLength and wType, two bytes each, so the key
  // must start at least 6 bytes in; an empty result makes the caller's ASSERT fail.
  if (at == std::string::npos || at < 6) return {};
  bytes[at - 4] = bytes[at - 3] = 0;  // wValueLength, between wLength and wType
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string copy = std::string(temp) + "version_zero_length.dll";
  // Written in binary mode so no byte of the image changes; the test deletes the copy when done.
  std::ofstream(copy, std::ios::binary) << bytes;
  return copy;
}

TEST(VersionInfo, ValueOfLengthZeroIsSkippedAndLaterKeysAreStillRead) {
  const std::string copy = CopyWithZeroLengthInternalName();
  ASSERT_FALSE(copy.empty());
  TGetVersionInfoFromFile reader;
  reader.SelectFile(copy);
  // InternalName drops out while the keys after it remain, unlike a missing key, which ends the
  // list.
  EXPECT_EQ(reader.StringNames(),
            (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                                      "OriginalFilename", "ProductName", "ProductVersion"}));
  EXPECT_EQ(reader.ValueOf("InternalName"), "");
  EXPECT_EQ(reader.ValueOf("ProductVersion"), "1.2");
  DeleteFileA(copy.c_str());
}

TEST(VersionInfo, KeysMatchWithoutRegardToCase) {
  TGetVersionInfoFromFile reader;
  reader.SelectFile(BinFile("version_full.dll"));
  for (const char* key : {"legalcopyright", "LEGALCOPYRIGHT", "LegalCopyright"})
    EXPECT_EQ(reader.ValueOf(key), "Copyright (C) Microsoft Corp. 1981-2007") << key;
  // A space inside the key is not ignored, so no key matches.
  EXPECT_EQ(reader.ValueOf("Legal Copyright"), "");
}

TEST(VersionInfo, FilesWithoutStringsLeaveBothListsEmpty) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string plain = std::string(temp) + "version_info_plain.txt";
  std::ofstream(plain) << "no resources here";
  // The test program's own folder, with its trailing backslash.
  const std::string folder = BinFile("");
  std::string blankFirst = " ";
  blankFirst += BinFile("version_full.dll");
  struct Case {
    std::string name, expectedFileName;
  };
  const Case cases[] = {
      {plain, plain},                    // exists, no version resource
      {BinFile("no_such_file.dll"), ""},  // missing
      {folder, ""},                      // a folder does not count
      {blankFirst, ""},                  // used as given: no trimming
  };
  TGetVersionInfoFromFile reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader.SelectFile(BinFile("version_full.dll"));  // the next file must replace everything
    ASSERT_FALSE(reader.StringNames().empty());
    reader.SelectFile(c.name);
    // Only an existing file keeps its name; a missing path, a folder or a path with a leading
    // space leaves FileName empty.
    EXPECT_EQ(reader.FileName(), c.expectedFileName);
    EXPECT_TRUE(reader.StringNames().empty());
    EXPECT_TRUE(reader.StringValues().empty());
    EXPECT_EQ(reader.ValueOf("LegalCopyright"), "");
  }
  DeleteFileA(plain.c_str());
}

}  // namespace
