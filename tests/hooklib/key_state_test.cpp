// Key-state scans judged inside a real host process, always under the host's own executable.
#include "guardlet_records_expect.h"

using namespace guardlet_test;

TEST_F(GuardletTest, FullScanIsRecordedOncePerLoad) {
  Host host;
  EXPECT_EQ(host.Do("keys K 0 255"), "0");
  ExpectRecord(HostKey(), "A:GK:", ":ENABLE");

  // The range is complete for the rest of this load: no second record, whichever routine scans.
  DeleteValue(ListKey, HostKey());
  host.Do("keys A 0 255 dll");
  EXPECT_FALSE(ReadText(ListKey, HostKey()));

  EXPECT_EQ(host.Do("unload"), "ok");
  EXPECT_EQ(host.Do("load"), "ok");
  host.Do("keys A 0 255");
  ExpectRecord(HostKey(), "A:GK:", ":ENABLE");
}

TEST_F(GuardletTest, LettersAndDigitsAloneNeverCompleteTheRange) {
  Host host;
  host.Do("keys K 0x30 0x39");
  host.Do("keys A 0x41 0x5A");
  host.Do("keys K 0x41 0x5A dll");
  EXPECT_FALSE(ReadText(ListKey, HostKey()));
  EXPECT_FALSE(ReadText(ListKey, CallerDllKey()));
}

TEST_F(GuardletTest, DeniedProcessReadsEveryKeyAsUp) {
  Host host;
  ASSERT_EQ(host.Do("setkbd 0x41"), "ok");
  EXPECT_EQ(host.Do("key K 0x41"), "ff80");  // not yet judged: passed on

  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  EXPECT_EQ(host.Do("key K 0x41"), "0000");
  EXPECT_EQ(host.Do("keys K 0 255"), "0");
  EXPECT_EQ(host.Do("keys A 0 255 dll"), "0");
  EXPECT_EQ(ReadText(ListKey, HostKey()), OldRecord(":DISABLE"));

  // The status is read at every call: allowing the program takes effect at once.
  WriteText(ListKey, HostKey(), OldRecord(":ENABLE"));
  EXPECT_EQ(host.Do("key K 0x41"), "ff80");
}
