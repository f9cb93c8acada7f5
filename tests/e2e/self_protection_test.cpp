// Self-protection across processes: with the service and the tray application running, another
// program's requests to end either of them are refused, and both go on running and answering.
#include "e2e_fixture.h"

namespace e2e {
namespace {

using E2eSelfProtection = ProductTest;

TEST_F(E2eSelfProtection, EndingTheTrayApplicationOrTheServiceIsRefusedAndBothStillRun) {
  ASSERT_TRUE(service::Start());
  ASSERT_TRUE(tray::Start());
  const DWORD servicePid = service::ProcessId(), trayPid = tray::ProcessId();
  ASSERT_TRUE(WaitFor([&] { return Holds(servicePid, LibraryFile) && Holds(trayPid, LibraryFile); }, 15000));

  const Outcome tried = RunToEnd(CommandLine(BinFolder() + "e2e_terminator.exe", "15000 Sentrel.exe SentrelService.exe"));
  EXPECT_EQ(tried.exitCode, 0u);
  EXPECT_NE(tried.output.find("guardlet=1"), std::string::npos) << "the library reached the new program\n"
                                                                 << tried.output;
  const std::string refused = " terminate=0 error=5 nt=c0000022";
  EXPECT_NE(tried.output.find("Sentrel.exe " + std::to_string(trayPid) + refused), std::string::npos) << tried.output;
  EXPECT_NE(tried.output.find("SentrelService.exe " + std::to_string(servicePid) + refused), std::string::npos)
      << tried.output;

  Sleep(500);
  EXPECT_TRUE(Alive(trayPid));
  EXPECT_TRUE(Alive(servicePid));
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(tray::Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
      << "the tray window answers";

  // Ended the regular way, both go and take the library with them.
  ASSERT_TRUE(tray::Exit());
  ASSERT_TRUE(service::Stop());
  std::string holders;
  EXPECT_TRUE(NoneHolds(LibraryFile, 15000, holders)) << "still held by " << holders;
}

}  // namespace
}  // namespace e2e
