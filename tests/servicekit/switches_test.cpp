/*
 * Checks that ParseSwitches sets install, uninstall or silent only for the whole word after a
 * slash or dash, in any letter case, and ignores every other argument wherever it stands.
 */
#include "switches.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
  std::vector<std::string_view> arguments;
  bool install, uninstall, silent;
};

TEST(Switches, IntroducerCaseAndWholeNameDecide) {
  const SwitchCase cases[] = {
      {{"/install"}, true, false, false},
      {{"-INSTALL", "/silent"}, true, false, true},
      {{"/Uninstall"}, false, true, false},
      {{"-uNiNsTaLl", "-SILENT"}, false, true, true},
      {{"install"}, false, false, false},      // no introducer
      {{"/installx"}, false, false, false},    // longer word
      {{"/instal"}, false, false, false},      // shorter word
      {{"\\install"}, false, false, false},    // not an introducer
      {{"/"}, false, false, false},
      {{""}, false, false, false},
      {{}, false, false, false},
      {{"/silent", "whatever", "/install"}, true, false, true},
  };
  for (const SwitchCase& c : cases) {
    std::string shown;
    // Shows the arguments bracketed, e.g. [-INSTALL][/silent], so a failing case names itself in
    // the trace and an empty argument still shows as [].
    for (std::string_view a : c.arguments) (shown += '[').append(a) += ']';
    SCOPED_TRACE(shown);
    servicekit::Switches s = servicekit::ParseSwitches(c.arguments);
    EXPECT_EQ(s.install, c.install);
    EXPECT_EQ(s.uninstall, c.uninstall);
    EXPECT_EQ(s.silent, c.silent);
  }
}

}  // namespace
