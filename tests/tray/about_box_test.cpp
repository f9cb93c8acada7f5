// The about box: its read-me text, its links, the mail link and the updater, seen through the shell
// seam; and the tray menu's About item, greyed while the box is open.
#include "about_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "forms.h"
#include "link_addresses.h"
#include "list_test_fixture.h"
#include "tray_window.h"
#include "wide_text.h"
#include "winui.h"

using namespace list_test;

namespace {

class AboutBoxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
};

// Puts a file in place (or takes it away) for one test and restores what was there before.
class FileInPlace {
 public:
  FileInPlace(std::string path, const char* content) : path_(std::move(path)) {
    std::ifstream old(path_, std::ios::binary);
    if ((existed_ = old.good())) saved_ << old.rdbuf();
    old.close();
    DeleteFileA(path_.c_str());
    if (content) std::ofstream(path_, std::ios::binary) << content;
  }
  ~FileInPlace() {
    DeleteFileA(path_.c_str());
    if (existed_) std::ofstream(path_, std::ios::binary) << saved_.str();
  }

 private:
  std::string path_;
  bool existed_ = false;
  std::stringstream saved_;
};

void ClickLabel(const winui::Form& form, const winui::Label& label) {
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED), reinterpret_cast<LPARAM>(label.Handle()));
}

TEST_F(AboutBoxTest, ShowsTheReadmeBesideTheProgramOrNothing) {
  struct Case {
    const char* content;
    const char* shown;
  };
  for (const Case& c : {Case{"Sentrel 1.0\r\nGuards the keyboard.\r\n", "Sentrel 1.0\r\nGuards the keyboard."},
                        Case{"one line, no line end", "one line, no line end"}, Case{nullptr, ""}}) {
    SCOPED_TRACE(c.content ? c.content : "no readme.txt");
    FileInPlace readme(ProgramFolder() + "readme.txt", c.content);
    TAboutBox box;
    EXPECT_EQ(box.readmeMemo.Text(), c.shown);
    EXPECT_TRUE(GetWindowLongPtrA(box.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
}

TEST_F(AboutBoxTest, LinksMailAndUpdaterGoToTheShell) {
  TAboutBox box;
  ShellRecorder shell;
  for (TRolloverImage* link : {&box.websiteRollover, &box.SupportRollover, &box.helpRollover})
    SendMessageA(link->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  ClickLabel(box, box.websiteValue);
  ClickLabel(box, box.emailValue);
  const std::string pages[] = {HomePageAddress, SupportPageAddress, FaqPageAddress, HomePageAddress};
  ASSERT_EQ(shell.requests.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(winui::Narrow(shell.requests[i].file), pages[i]);
    EXPECT_EQ(shell.requests[i].owner, winui::App().Handle());
  }
  EXPECT_EQ(box.emailValue.Text(), SupportMailAddress);
  EXPECT_EQ(winui::Narrow(shell.requests[4].file),
            std::string("mailto:") + SupportMailAddress + "?subject=Support Question - Sentrel");
  EXPECT_EQ(shell.requests[4].owner, box.Handle());
  EXPECT_EQ(shell.requests[4].verb, ShellVerb::Open);

  // The updater lies in the parent of the program's folder and is started only when it is there.
  std::string folder = ProgramFolder();
  folder.pop_back();
  const std::string updater = folder.substr(0, folder.find_last_of('\\') + 1) + "HalvornUpdater.exe";
  shell.requests.clear();
  {
    FileInPlace absent(updater, nullptr);
    SendMessageA(box.UpdateRollover.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(shell.requests.empty());
  }
  {
    FileInPlace present(updater, "MZ");
    SendMessageA(box.UpdateRollover.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(winui::Narrow(shell.requests[0].file), updater);
    EXPECT_EQ(shell.requests[0].owner, box.Handle());
  }
}

TEST_F(AboutBoxTest, TrayMenuGreysAboutWhileTheBoxIsOpen) {
  TfrmTray tray;
  bool greyedWhileOpen = false, boxWasOpen = false;
  winui::Timer check(50, [&] {
    check.SetEnabled(false);
    boxWasOpen = AboutBox != nullptr && AboutBox->Visible();
    greyedWhileOpen = !tray.mnuAbout.Enabled();
    if (AboutBox) AboutBox->Close();
  });
  check.SetEnabled(true);
  tray.mnuAbout.Click();
  EXPECT_TRUE(boxWasOpen);
  EXPECT_TRUE(greyedWhileOpen);
  EXPECT_TRUE(tray.mnuAbout.Enabled());
  EXPECT_EQ(AboutBox, nullptr);
}

}  // namespace
