// The question dialog: how a question is split and read, the explanation chosen by the detection code,
// the named window restored with its frame flashing, the blinking path and the missing-field reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "application.h"
#include "common.h"
#include "form.h"
#include "message_box.h"
#include "question_dialog.h"
#include "question_fields.h"
#include "question_test_support.h"

using namespace question_test;

namespace {

class QuestionDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
};

using Fields = std::vector<std::string>;

// Fields are split at '*' and at CR or LF, and empty fields are dropped. A quote anywhere in a
// field starts a quoted stretch, up to the same quote character, where separators do not split;
// the quotes are kept, and an unclosed quote runs to the end. Spaces are kept as they are.
TEST(QuestionFieldsTest, SplittingRule) {
  const struct {
    std::string text;
    Fields fields;
  } cases[] = {
      {"c:\\a.exe*1234*A:LL:2026/12/14-09.41.07", {"c:\\a.exe", "1234", "A:LL:2026/12/14-09.41.07"}},
      {"**a***b*", {"a", "b"}},
      {"", {}},
      {"a\r\nb*c", {"a", "b", "c"}},
      {"\n\r\na*\r\nb", {"a", "b"}},
      {"'x*y'*z", {"'x*y'", "z"}},
      {"\"x*'y\"*z", {"\"x*'y\"", "z"}},
      {"a'b*c", {"a'b*c"}},
      {"ab\"c*d\"e*f", {"ab\"c*d\"e", "f"}},
      {"'a\r\nb'*c", {"'a\r\nb'", "c"}},
      {" a * b ", {" a ", " b "}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitQuestionFields(c.text), c.fields) << "text: " << c.text;
}

// Leading spaces are skipped and an optional sign is read. The prefixes $, x, X, 0x and 0X select
// hex. Digits are read until the first non-digit, and no digits at all gives 0; for example "0X1g"
// gives 1 and "0x" gives 0.
TEST(QuestionFieldsTest, NumberRuleAndTheWindowItNames) {
  const struct {
    std::string field;
    long long number;
  } numbers[] = {
      {"1234", 1234},      {"  42", 42},        {"+7", 7},           {"-15", -15},      {"$1F", 31},
      {"x1f", 31},         {"X10", 16},         {"0x10", 16},        {"0X1g", 1},       {"12abc", 12},
      {"abc", 0},          {"", 0},             {"0", 0},            {"-", 0},          {"0x", 0},
      {"4294967295", 4294967295LL},             {"9223372036854775807", 9223372036854775807LL},
  };
  for (const auto& n : numbers) EXPECT_EQ(ReadQuestionNumber(n.field), n.number) << "field: '" << n.field << "'";

  // Builds the expected handle from a signed value, so -2 becomes the handle whose bits are all
  // ones except the lowest.
  auto handle = [](long long value) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(value)); };
  const struct {
    std::string field;
    HWND window;
  } windows[] = {
      {"0", nullptr},
      {"abc", nullptr},
      {"65582", handle(65582)},
      {"4294967294", handle(-2)},  // 32-bit values widen with their sign
      {"-2", handle(-2)},
      {"0x100000010", handle(0x10)},  // only the low 32 bits count
  };
  // Only the low 32 bits of the number count, and they are widened with their sign. 4294967294 is
  // 0xFFFFFFFE, which becomes -2, and 0x100000010 becomes 0x10.
  for (const auto& w : windows) EXPECT_EQ(QuestionWindow(w.field), w.window) << "field: " << w.field;
}

// The explanation is chosen by the second colon field only. LL, HH and GG give the hooker text, MM
// gives the password text, and GK and GS give the reader text. "A:MM:GK:" gives the password text
// because only MM is read.
TEST_F(QuestionDialogTest, ExplanationFollowsTheDetectionCode) {
  const std::string stars10 = "**********", stars20 = "********************";
  const std::string adviceTrust =
      "If you don't known about this program please click <Disable>, if you know and trust this program you can "
      "click <Enable>.";
  const std::string closing = stars20 + "\rSentrel Module\r";
  const std::string password = "Password Reader Detected!\rThis program is trying to read the Password Field!\r" +
                               stars10 + "\r" + adviceTrust + "\rWe recommend that you should <Disable> this!\r" +
                               closing;
  const std::string reader = "Keyboard Reader Detected!\rThis program is trying to read Keyboard State frequently!\r" +
                             stars10 + "\r" + adviceTrust + "\r" + closing;
  const std::string hooker =
      "Keyboard Hooker Detected!\rThis program is trying to install Keyboard Hook!\r" + stars10 +
      "\rMaybe this program is KeyLogger Software!\r(KeyLogger Software is software that runs in background and "
      "records all your keystrokes, so it can steal your passwords and private information!)\r\rIf you don't "
      "known about this program please click <Disable>, if you know surely this program is not KeyLogger Software "
      "you can click <Enable>.\r(Some programs install Hook for other purposes, for example: Hotkey, Typing "
      "program, etc.)\r" +
      closing;
  const struct {
    std::string detection;
    const std::string& text;
  } cases[] = {
      {"A:LL:2026/12/14-09.41.07", hooker}, {"W:HH:2026/12/14-09.41.07", hooker},
      {"A:GG:2026/12/14-09.41.07", hooker}, {"A:MM:2026/12/14-09.41.07", password},
      {"A:GK:2026/12/14-09.41.07", reader}, {"W:GS:2026/12/14-09.41.07", reader},
      {"A:MM:GK:", password},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detection);
    // The three fields are the path, a window number of 0 and the detection. A number of 0 names
    // no window, so TargetWindow stays null.
    const std::string question = "c:\\tools\\spy.exe*0*" + c.detection;
    TfrmMain dialog;
    dialog.MessageText = question.c_str();
    dialog.Show();
    EXPECT_EQ(dialog.rtfInf.PlainText(), c.text);
    EXPECT_EQ(dialog.MemoPath.Text(), "c:\\tools\\spy.exe");
    EXPECT_EQ(dialog.TargetWindow, nullptr);
    EXPECT_TRUE(dialog.TimerPath.Enabled());
    EXPECT_EQ(GetFocus(), dialog.cmdDisable.Handle()) << "a stray key press answers Disable";
  }

  // The attributes of a few lines of the keyboard-hooker text.
  const std::string question = "c:\\tools\\spy.exe*0*A:LL:2026/12/14-09.41.07";
  TfrmMain dialog;
  dialog.MessageText = question.c_str();
  dialog.Show();
  const std::string text = dialog.rtfInf.PlainText();
  // COLORREF values are 0x00BBGGRR. So 0x0000FF is red, 0xFF0000 is blue and 0x808080 is gray.
  const struct {
    std::string line;
    winui::TextAttributes expected;
  } lines[] = {
      {"Keyboard Hooker Detected!", {"Times New Roman", 12, 0x0000FF, winui::StyleBold}},
      {"This program is trying", {"Times New Roman", 14, 0xFF0000, winui::StyleBold}},
      {"(KeyLogger Software", {"Arial", 10, 0x000000, 0}},
      {"Sentrel Module", {"Times New Roman", 12, 0x808080, winui::StyleBold}},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    // find returns the first occurrence. Each of these lines appears first in the place whose
    // attributes are expected, for example "Sentrel Module" in the closing.
    const size_t at = text.find(l.line);
    ASSERT_NE(at, std::string::npos);
    dialog.rtfInf.Select(static_cast<int>(at), static_cast<int>(l.line.size()));
    const winui::TextAttributes got = dialog.rtfInf.SelAttributes();
    EXPECT_EQ(got.name, l.expected.name);
    EXPECT_EQ(got.size, l.expected.size);
    EXPECT_EQ(got.color, l.expected.color);
    EXPECT_EQ(got.styles, l.expected.styles);
  }
}

// True when window a lies above window b in the z-order.
bool IsAbove(HWND a, HWND b) {
  // Walks the top-level windows from the top of the z-order downward, and whichever of the two
  // comes first is higher. If neither is found the result is false.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == a) return true;
    if (w == b) return false;
  }
  return false;
}

TEST_F(QuestionDialogTest, PathBlinksWithItsIconAndTheDialogComesBackOnTop) {
  const std::string question = "c:\\nowhere\\gone.exe*0*A:LL:2026/12/14-09.41.07";
  TfrmMain dialog;
  dialog.MessageText = question.c_str();
  dialog.Show();
  // The timer is stopped so that only the ticks called by hand below change BlinkCount.
  dialog.TimerPath.SetEnabled(false);
  // The path names no existing file, so no icon is found for it.
  EXPECT_FALSE(FileIconFound);
  EXPECT_FALSE(dialog.ImageICON.PictureIcon().Empty()) << "a file without an icon shows the generic module picture";

  // A topmost tool window that, once shown, covers the dialog. It tests whether the dialog raises
  // itself again.
  winui::Form cover("TQuestionCover", "Cover", 200, 100, WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  const struct {
    int tick;
    COLORREF path;
    bool icon;
  } steps[] = {{1, 0x0000FF, true}, {7, 0x0000FF, true}, {8, 0xFF0000, false},
               {9, 0xFF0000, false}, {15, 0xFF0000, false}, {16, 0x0000FF, true}, {24, 0xFF0000, false}};
  int tick = 0;
  for (const auto& step : steps) {
    // The cover is shown after tick 9 and before the steps up to 15. It must sit above the dialog
    // at tick 15 and below it at tick 16.
    if (step.tick == 15) cover.Show();  // another topmost window over the dialog
    while (tick < step.tick) {
      dialog.TimerPathTimer();
      ++tick;
    }
    EXPECT_EQ(dialog.BlinkCount, step.tick % 16) << "tick " << step.tick;
    EXPECT_EQ(LabelTextColor(dialog.MemoPath.Handle()), step.path) << "tick " << step.tick;
    EXPECT_EQ(dialog.ImageICON.Visible(), step.icon) << "tick " << step.tick;
    if (step.tick == 15) {
      EXPECT_TRUE(IsAbove(cover.Handle(), dialog.Handle()));
    }
    if (step.tick == 16) {
      EXPECT_TRUE(IsAbove(dialog.Handle(), cover.Handle())) << "on top again every 16 ticks";
    }
  }
}

TEST_F(QuestionDialogTest, NamedWindowIsRestoredItsFrameFlashesAndClosingLeavesItAsItWas) {
  winui::Form target("TQuestionTarget", "Target", 60, 50, WS_POPUP);
  target.SetBounds(100, 100, 60, 50);
  target.Show();
  ShowWindow(target.Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(target.Handle()));
  // The handle as an unsigned 32-bit decimal, the form the question's second field carries.
  const auto number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target.Handle()));
  const std::string question = "c:\\tools\\spy.exe*" + std::to_string(number) + "*A:LL:2026/12/14-09.41.07";

  TfrmMain dialog;
  dialog.MessageText = question.c_str();
  dialog.Show();
  dialog.TimerPath.SetEnabled(false);
  EXPECT_EQ(dialog.TargetWindow, target.Handle());
  // Restoring the window can happen after Show returns, so the test pumps until it is no longer
  // minimised.
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(target.Handle()); }, 3000)) << "the named window is restored";

  // The window DC includes the frame. The whole window is filled with one colour, so a flashed
  // frame pixel at (1,1) reads as its inverse while the centre (30,25) keeps the fill.
  HDC dc = GetWindowDC(target.Handle());
  RECT whole{0, 0, 60, 50};
  HBRUSH brush = CreateSolidBrush(RGB(10, 120, 200));
  FillRect(dc, &whole, brush);
  DeleteObject(brush);
  // Inverts each of the three colour bytes and masks to 24 bits, because a COLORREF's top byte is
  // zero.
  const COLORREF plain = GetPixel(dc, 1, 1), inverted = ~plain & 0xFFFFFF;
  ASSERT_NE(plain, CLR_INVALID) << "this display cannot read pixels back";

  const struct {
    int ticks;
    COLORREF beforeClose;
  } cases[] = {{1, inverted}, {2, plain}, {3, inverted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    // Resetting the count gives each case the same starting phase, whatever the previous case
    // left.
    dialog.BlinkCount = 0;
    for (int i = 0; i < c.ticks; ++i) dialog.TimerPathTimer();
    EXPECT_EQ(GetPixel(dc, 1, 1), c.beforeClose);
    EXPECT_EQ(GetPixel(dc, 30, 25), RGB(10, 120, 200)) << "only the frame flashes";
    dialog.FormClose();
    EXPECT_EQ(GetPixel(dc, 1, 1), plain);
  }
  ReleaseDC(target.Handle(), dc);
}

// The report gives the index of the first field that could not be read. The dialog still opens
// with the path and window given so far, and it shows no text, no icon and no blinking.
TEST_F(QuestionDialogTest, MissingFieldsAreReportedAndTheDialogOpensAsFarAsFilled) {
  const struct {
    std::string question;
    std::string path;
    std::string report;
    HWND target;
  } cases[] = {
      {"c:\\only.exe", "c:\\only.exe", "List index out of bounds (1)", nullptr},
      {"", "", "List index out of bounds (1)", nullptr},
      {"c:\\p.exe*123", "c:\\p.exe", "List index out of bounds (2)", reinterpret_cast<HWND>(123)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    TfrmMain dialog;
    dialog.MessageText = c.question.c_str();
    // Created before Show, so it is already waiting when Show opens the report box.
    MessageBoxCloser closer;
    dialog.Show();
    ASSERT_TRUE(closer.Wait(5000));
    EXPECT_EQ(closer.caption, "Sentrel");
    EXPECT_EQ(closer.text, c.report);
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.MemoPath.Text(), c.path);
    EXPECT_EQ(dialog.TargetWindow, c.target);
    EXPECT_EQ(dialog.rtfInf.PlainText(), "");
    EXPECT_TRUE(dialog.ImageICON.PictureIcon().Empty());
    EXPECT_FALSE(dialog.TimerPath.Enabled()) << "nothing blinks";
  }
}

}  // namespace
