/*
 * Turns a detection record into the details pane's text. DescribeCall and DetectionTimeOf both
 * work from the record's second colon, and FillDetailsPane writes labelled lines through
 * AddRichText, one coloured piece at a time.
 */
#include "details_pane.h"

#include "common.h"
#include "list_colours.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kDetectionTimeLength = 19;
constexpr char kFont[] = "Times New Roman";
constexpr int kFontSize = 10;

bool Contains(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// The position just behind the record's second ":", or npos.
size_t BehindSecondColon(const std::string& record) {
  size_t first = record.find(':');
  if (first == std::string::npos) return std::string::npos;
  size_t second = record.find(':', first + 1);
  return second == std::string::npos ? std::string::npos : second + 1;
}

std::string HookTypeOf(const std::string& record) {
  if (Contains(record, "HH:")) return "(WH_KEYBOARD,...)";
  if (Contains(record, "LL:")) return "(WH_KEYBOARD_LL,...)";
  return "(WH_GETMESSAGE,...)";
}

}  // namespace

CalledFunction DescribeCall(const std::string& record) {
  // The codes are searched anywhere in the record, and the first match in this order wins. A
  // record holding "MM:" therefore reads as SendMessage whatever else it holds.
  if (BehindSecondColon(record) == std::string::npos) return {"Unknown", ""};
  if (Contains(record, "MM:")) return {"SendMessage", "(hPasswordField, EM_GETLINE/WM_GETTEXT,...)<->HIDDEN THREAD"};
  if (Contains(record, "GK:")) return {"Get[Async]KeyState", "(vKey)"};
  if (Contains(record, "GS:")) return {"GetKeyboardState", "(lpKeyState)"};
  if (Contains(record, "W:")) return {"SetWindowsHookExW", HookTypeOf(record)};
  return {"SetWindowsHookExA", HookTypeOf(record)};
}

std::string DetectionTimeOf(const std::string& record) {
  size_t start = BehindSecondColon(record);
  // substr takes fewer than 19 characters when the record ends sooner.
  return start == std::string::npos ? std::string() : record.substr(start, kDetectionTimeLength);
}

void FillDetailsPane(winui::RichEdit& pane, const std::string& record, const std::string& status) {
  using winui::StyleBold;
  const CalledFunction call = DescribeCall(record);
  // Only the exact text "ENABLE" counts as enabled; any other status is shown as DISABLE in blue.
  const bool enabled = status == "ENABLE";
  pane.Clear();
  // Every piece names the font: a rich edit starts each new line in its default font, not in the one
  // the caret had before the line break.
  auto add = [&pane](const std::string& text, long colour, unsigned styles) {
    AddRichText(pane, text, kFont, kFontSize, colour, styles);
  };
  add("Called Function: ", ColourBlack, StyleBold);
  add(call.name, ColourDarkRed, StyleBold);
  add(call.arguments + kLineEnd, ColourGray, 0);
  add("Detected Time: ", ColourBlack, StyleBold);
  add(DetectionTimeOf(record) + kLineEnd, ColourBlue, StyleBold);
  add("Status: ", ColourBlack, StyleBold);
  add(std::string(enabled ? "ENABLE" : "DISABLE") + kLineEnd, enabled ? ColourRed : ColourBlue, StyleBold);
  add(std::string(20, '*') + kLineEnd, ColourSilver, 0);
  add("Sentrel Module\r", ColourGray, StyleBold);
  // Moves the caret to the start and scrolls it into view, so the rebuilt pane shows its first
  // line.
  pane.Select(0, 0);
  SendMessageA(pane.Handle(), EM_SCROLLCARET, 0, 0);
}
