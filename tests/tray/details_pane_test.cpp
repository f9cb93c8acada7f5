// The details pane: its text for every detection code and the fonts and colours of its pieces.
#include "details_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application.h"
#include "form.h"
#include "list_colours.h"
#include "rich_edit.h"

namespace {

class DetailsPaneTest : public testing::Test {
 protected:
  // The application object is initialized once, before the fixture's form is created for the first
  // test.
  static void SetUpTestSuite() { winui::App().Initialize(); }
  winui::Form form{"TDetailsPaneTest", "Details", 600, 200};
  // A rich edit pane on the form, made again for every test; each case fills the whole pane,
  // replacing what an earlier case left.
  winui::RichEdit pane{form, 0, 0, 560, 90};
};

TEST_F(DetailsPaneTest, FunctionAndTimeFollowTheDetectionCode) {
  struct Case {
    const char* record;
    const char* status;
    const char* text;
  };
  // Each record holds an A or W, a two-letter detection code, the time and a status; the expected
  // text puts the function line and the time line apart with '\r'.
  const Case cases[] = {
      {"A:LL:2007/03/05-09.07.02:ENABLE", "ENABLE", "SetWindowsHookExA(WH_KEYBOARD_LL,...)\r2007/03/05-09.07.02"},
      {"A:HH:2007/03/05-09.07.02:ENABLE", "ENABLE", "SetWindowsHookExA(WH_KEYBOARD,...)\r2007/03/05-09.07.02"},
      {"A:GG:2007/03/05-09.07.02:ENABLE", "ENABLE", "SetWindowsHookExA(WH_GETMESSAGE,...)\r2007/03/05-09.07.02"},
      {"W:LL:2007/03/05-09.07.02:ENABLE", "ENABLE", "SetWindowsHookExW(WH_KEYBOARD_LL,...)\r2007/03/05-09.07.02"},
      {"W:HH:2007/03/05-09.07.02:DISABLE", "DISABLE", "SetWindowsHookExW(WH_KEYBOARD,...)\r2007/03/05-09.07.02"},
      {"W:GG:2007/03/05-09.07.02:ENABLE", "ENABLE", "SetWindowsHookExW(WH_GETMESSAGE,...)\r2007/03/05-09.07.02"},
      {"A:MM:2007/03/05-09.07.02:ENABLE", "ENABLE",
       "SendMessage(hPasswordField, EM_GETLINE/WM_GETTEXT,...)<->HIDDEN THREAD\r2007/03/05-09.07.02"},
      {"W:MM:2007/03/05-09.07.02:ENABLE", "ENABLE",
       "SendMessage(hPasswordField, EM_GETLINE/WM_GETTEXT,...)<->HIDDEN THREAD\r2007/03/05-09.07.02"},
      {"A:GK:2007/03/05-09.07.02:ENABLE", "ENABLE", "Get[Async]KeyState(vKey)\r2007/03/05-09.07.02"},
      {"A:GS:2007/03/05-09.07.02:ENABLE", "ENABLE", "GetKeyboardState(lpKeyState)\r2007/03/05-09.07.02"},
      // Cut right after the code: the time line holds its label alone.
      {"A:HH:", "ENABLE", "SetWindowsHookExA(WH_KEYBOARD,...)\r"},
      // Longer than any record of the library: read whole, the time is still the 19 characters.
      {"W:LL:2007/03/05-09.07.02 and a note that makes the record much longer than fifty:ENABLE", "ENABLE",
       "SetWindowsHookExW(WH_KEYBOARD_LL,...)\r2007/03/05-09.07.02"},
      // No detection code at all (a value the library never writes).
      {"", "", "Unknown\r"},
      {"ENABLE", "ENABLE", "Unknown\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    FillDetailsPane(pane, c.record, c.status);
    std::string text = c.text;
    // The expected pane is built from the case's two lines: "X\rT" gives "Called Function:
    // X\rDetected Time: T\rStatus: ...", and "Unknown\r" leaves the time line with its label
    // alone.
    size_t cr = text.find('\r');
    std::string expected = "Called Function: " + text.substr(0, cr + 1) + "Detected Time: " + text.substr(cr + 1) +
                           "\rStatus: " + (std::string(c.status) == "ENABLE" ? "ENABLE" : "DISABLE") +
                           "\r********************\rSentrel Module\r";
    EXPECT_EQ(pane.PlainText(), expected);
  }
}

TEST_F(DetailsPaneTest, PiecesHaveTheirFontsAndColoursAndThePaneOpensAtItsTop) {
  struct Piece {
    const char* text;
    COLORREF colour;
    unsigned styles;
  };
  // For each piece in order, finds its text after the end of the previous one, selects exactly it
  // and checks font, size, colour and style.
  auto check = [&](const std::string& status, const std::vector<Piece>& pieces) {
    SCOPED_TRACE(status);
    // A long pane: it must still show its first line.
    FillDetailsPane(pane, "W:GG:2007/03/05-09.07.02:ENABLE", status);
    const std::string text = pane.PlainText();
    size_t at = 0;
    for (const Piece& piece : pieces) {
      // Searching from the end of the last match keeps the pieces in order, so a text seen twice
      // is matched at its own place.
      at = text.find(piece.text, at);
      ASSERT_NE(at, std::string::npos) << piece.text;
      pane.Select(static_cast<int>(at), static_cast<int>(std::string(piece.text).size()));
      winui::TextAttributes a = pane.SelAttributes();
      EXPECT_EQ(a.name, "Times New Roman") << piece.text;
      EXPECT_EQ(a.size, 10) << piece.text;
      EXPECT_EQ(a.color, piece.colour) << piece.text;
      // Styles are compared whole, so a piece with 0 must be neither bold nor italic nor anything
      // else.
      EXPECT_EQ(a.styles, piece.styles) << piece.text;
      at += std::string(piece.text).size();
    }
  };
  using winui::StyleBold;
  const std::vector<Piece> common = {
      {"Called Function: ", ColourBlack, StyleBold},  {"SetWindowsHookExW", ColourDarkRed, StyleBold},
      {"(WH_GETMESSAGE,...)", ColourGray, 0},         {"Detected Time: ", ColourBlack, StyleBold},
      {"2007/03/05-09.07.02", ColourBlue, StyleBold}, {"Status: ", ColourBlack, StyleBold}};
  // The two lists differ only in the status word and its colour; both end with the same separator
  // and trailer.
  std::vector<Piece> enabled = common, disabled = common;
  enabled.push_back({"ENABLE", ColourRed, StyleBold});
  disabled.push_back({"DISABLE", ColourBlue, StyleBold});
  for (auto* pieces : {&enabled, &disabled}) {
    pieces->push_back({"********************", ColourSilver, 0});
    pieces->push_back({"Sentrel Module", ColourGray, StyleBold});
  }
  check("ENABLE", enabled);
  check("DISABLE", disabled);
  check("enable", disabled);  // anything but exactly ENABLE reads as denied

  // Filled again to check where the caret and the view are left.
  FillDetailsPane(pane, "A:LL:2007/03/05-09.07.02:ENABLE", "ENABLE");
  CHARRANGE caret{-1, -1};
  SendMessageA(pane.Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  // An empty selection at 0 and a first visible line of 0 mean the pane opens at its top.
  EXPECT_EQ(caret.cpMin, 0);
  EXPECT_EQ(caret.cpMax, 0);
  EXPECT_EQ(SendMessageA(pane.Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
