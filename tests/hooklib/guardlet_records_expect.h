// Expectations on the detection records that the library writes into the list.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "guardlet_fixture.h"

namespace guardlet_test {

// The value under `key` is a fresh record: `code`, a detection time, `status`, stored as 101 bytes.
inline void ExpectRecord(const std::string& key, const std::string& code, const std::string& status) {
  const auto bytes = ReadBytes(ListKey, key);
  ASSERT_TRUE(bytes) << "no record under " << key;
  EXPECT_EQ(bytes->size(), 101u) << key;
  const std::string text = bytes->c_str();
  EXPECT_TRUE(std::regex_match(text, std::regex(code + R"(\d{4}/\d\d/\d\d-\d\d\.\d\d\.\d\d)" + status)))
      << key << " holds " << text;
}

inline const std::string& HostKey() {
  static const std::string key = Lower(BinFolder() + "guardlet_host.exe");
  return key;
}

inline const std::string& CallerDllKey() {
  static const std::string key = Lower(BinFolder() + "guardlet_caller.dll");
  return key;
}

// An old record that a lookup finds; a judged call must leave it exactly as it is.
inline std::string OldRecord(const std::string& status) { return "A:HH:2001/01/01-01.01.01" + status; }

class GuardletTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearOrvanne(); }
  void TearDown() override { ClearOrvanne(); }
};

}  // namespace guardlet_test
