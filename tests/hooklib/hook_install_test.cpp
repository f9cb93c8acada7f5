// Hook installations and password-field requests judged inside a real host process.
#include <cstdlib>
#include <vector>

#include "guardlet_records_expect.h"

using namespace guardlet_test;

namespace {

struct HookAnswer {
  unsigned long long handle;
  bool unhooked;  // only a real hook can be removed again
};

HookAnswer ParseHook(const std::string& answer) {
  char* end = nullptr;
  const unsigned long long handle = strtoull(answer.c_str(), &end, 10);
  return {handle, std::string(end) == " 1"};
}

}  // namespace

TEST_F(GuardletTest, HookInstallByTypeFormAndVerdict) {
  struct HookType {
    int type;
    const char* letters;  // null: never judged
  };
  const HookType types[] = {{13, "LL"}, {2, "HH"}, {3, "GG"}, {7, nullptr}};
  const char* const states[] = {"", ":ENABLE", ":DISABLE"};  // "": no value

  Host host;
  for (const char* state : states) {
    for (const char* form : {"A", "W"}) {
      for (const HookType& t : types) {
        SCOPED_TRACE(std::string("state '") + state + "' form " + form + " type " + std::to_string(t.type));
        ClearOrvanne();
        const std::string before = *state ? OldRecord(state) : "";
        if (*state) WriteText(ListKey, HostKey(), before);

        const HookAnswer answer = ParseHook(host.Do(std::string("hook ") + form + " " + std::to_string(t.type)));

        const bool refused = t.letters && std::string(state) == ":DISABLE";
        if (refused) {
          EXPECT_GE(answer.handle, 1u);
          EXPECT_LE(answer.handle, 10000u);
          EXPECT_FALSE(answer.unhooked);
        } else {
          EXPECT_TRUE(answer.unhooked) << "handle " << answer.handle;
        }
        if (t.letters && !*state) {
          ExpectRecord(HostKey(), std::string(form) + ":" + t.letters + ":", ":ENABLE");
        } else {
          EXPECT_EQ(ReadText(ListKey, HostKey()).value_or(""), before);
        }
      }
    }
  }
}

TEST_F(GuardletTest, HookInstallIsJudgedByTheCallingModule) {
  Host host;
  // A first-seen DLL is recorded under its own path, not the executable's.
  EXPECT_TRUE(ParseHook(host.Do("hook W 13 dll")).unhooked);
  ExpectRecord(CallerDllKey(), "W:LL:", ":ENABLE");
  EXPECT_FALSE(ReadText(ListKey, HostKey()));

  // Denying the DLL refuses its calls only; the executable's own calls still install real hooks.
  WriteText(ListKey, CallerDllKey(), OldRecord(":DISABLE"));
  EXPECT_FALSE(ParseHook(host.Do("hook A 2 dll")).unhooked);
  EXPECT_TRUE(ParseHook(host.Do("hook A 2")).unhooked);
  EXPECT_EQ(ReadText(ListKey, CallerDllKey()), OldRecord(":DISABLE"));
}

TEST_F(GuardletTest, FirstPasswordRequestIsEvaluatedLaterOnesFollowTheLatestVerdict) {
  Host host;
  // Other messages and windows without the password style pass at once, unrecorded.
  EXPECT_EQ(host.Do("password A gettext plain"), "5 plain");
  EXPECT_EQ(host.Do("password A settext password"), "1 -");
  EXPECT_FALSE(ReadText(ListKey, HostKey()));

  EXPECT_EQ(host.Do("password A gettext password"), "6 secret");
  ExpectRecord(HostKey(), "A:MM:", ":ENABLE");

  // The W form shares the first-request flag: not evaluated again, so nothing is recorded.
  DeleteValue(ListKey, HostKey());
  EXPECT_EQ(host.Do("password W getline password"), "6 secret");
  EXPECT_FALSE(ReadText(ListKey, HostKey()));

  // A key-state call finds no value and leaves "not yet judged": password requests are refused now.
  EXPECT_EQ(host.Do("keys K 0x10 0x10"), "0");
  EXPECT_EQ(host.Do("password A gettext password"), "0 UNTOUCHED");
  EXPECT_EQ(host.Do("password W getline password"), "0 UNTOUCHED");

  // A new load of the library starts afresh: the first request is evaluated again.
  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  EXPECT_EQ(host.Do("unload"), "ok");
  EXPECT_EQ(host.Do("load"), "ok");
  EXPECT_EQ(host.Do("password W gettext password"), "0 UNTOUCHED");
  EXPECT_EQ(ReadText(ListKey, HostKey()), OldRecord(":DISABLE"));
}

TEST_F(GuardletTest, DeniedFirstPasswordRequestRefusesEveryModuleUntilAnAllowingEvaluation) {
  WriteText(ListKey, CallerDllKey(), OldRecord(":DISABLE"));
  Host host;
  EXPECT_EQ(host.Do("password A getline password dll"), "0 UNTOUCHED");
  EXPECT_EQ(ReadText(ListKey, CallerDllKey()), OldRecord(":DISABLE"));

  // The executable has no value of its own, yet it is refused: the latest verdict is the DLL's.
  EXPECT_EQ(host.Do("password W gettext password"), "0 UNTOUCHED");
  EXPECT_EQ(host.Do("password A gettext static"), "0 UNTOUCHED");  // any class with the style bit
  EXPECT_FALSE(ReadText(ListKey, HostKey()));

  // A hook installation by the executable evaluates it as allowed, and that verdict now rules.
  EXPECT_TRUE(ParseHook(host.Do("hook A 3")).unhooked);
  EXPECT_EQ(host.Do("password A gettext static"), "6 static");
  EXPECT_EQ(host.Do("password W getline password dll"), "6 secret");
}

TEST_F(GuardletTest, AllowListedProgramPassesUnrecordedAtEveryCall) {
  const std::string host = HostCopy(FixtureFolder("allowed"), "WinWord.exe");
  Host word(host);
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(ParseHook(word.Do("hook A 13")).unhooked);
    EXPECT_EQ(word.Do("password W gettext password"), "6 secret");
  }
  word.Do("keys A 0 255");
  EXPECT_FALSE(ReadText(ListKey, Lower(host)));
}
