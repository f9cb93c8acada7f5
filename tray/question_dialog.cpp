/*
 * Fills and runs the modal question dialog. FormShow splits the question text into fields and
 * takes the named window from the second field. It then shows the program path from the first
 * field and picks an explanation from the detection code in the third. A 100 ms timer flashes that
 * window's frame and blinks the path and icon until a button calls Finish, which sets the modal
 * result, hides the dialog and copies the answer word to Answer. Execute wraps ShowModal so that
 * FormClose stops the timer and restores the frame however the dialog ends.
 */
#include "question_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "application.h"
#include "common.h"
#include "error.h"
#include "forms.h"
#include "pictures.h"
#include "question_fields.h"
#include "tray_window.h"

namespace {

// COLORREF packs 0x00BBGGRR, so 0x0000FF is pure red and 0xFF0000 pure blue.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0x000000, kGray = 0x808080;
constexpr char kTimes[] = "Times New Roman", kArial[] = "Arial";
constexpr unsigned kBold = winui::StyleBold, kPlain = 0;

// One paragraph of the explanation with its typeface, size, colour and style bits; AddLines
// appends each as its own line.
struct RichLine {
  const char* text;
  const char* font;
  int size;
  COLORREF colour;
  unsigned styles;
};

constexpr char kAdviceTrust[] =
    "If you don't known about this program please click <Disable>, if you know and trust this program you can "
    "click <Enable>.";
constexpr char kTenStars[] = "**********";

const std::vector<RichLine> kPasswordReaderText = {
    {"Password Reader Detected!", kTimes, 12, kRed, kBold},
    {"This program is trying to read the Password Field!", kTimes, 14, kBlue, kBold},
    {kTenStars, kTimes, 12, kBlack, kPlain},
    {kAdviceTrust, kTimes, 12, kBlue, kBold},
    {"We recommend that you should <Disable> this!", kTimes, 12, kBlue, kBold},
};

const std::vector<RichLine> kKeyboardReaderText = {
    {"Keyboard Reader Detected!", kTimes, 12, kRed, kBold},
    {"This program is trying to read Keyboard State frequently!", kTimes, 14, kBlue, kBold},
    {kTenStars, kTimes, 12, kBlack, kPlain},
    {kAdviceTrust, kTimes, 12, kBlue, kBold},
};

const std::vector<RichLine> kKeyboardHookerText = {
    {"Keyboard Hooker Detected!", kTimes, 12, kRed, kBold},
    {"This program is trying to install Keyboard Hook!", kTimes, 14, kBlue, kBold},
    {kTenStars, kTimes, 12, kBlack, kPlain},
    {"Maybe this program is KeyLogger Software!", kTimes, 12, kBlue, kBold},
    {"(KeyLogger Software is software that runs in background and records all your keystrokes, so it can steal "
     "your passwords and private information!)\r\n",
     kArial, 10, kBlack, kPlain},
    {"If you don't known about this program please click <Disable>, if you know surely this program is not "
     "KeyLogger Software you can click <Enable>.",
     kTimes, 12, kBlue, kBold},
    {"(Some programs install Hook for other purposes, for example: Hotkey, Typing program, etc.)", kArial, 10, kBlack,
     kPlain},
};

const std::vector<RichLine> kClosingLines = {
    {"********************", kTimes, 12, kBlack, kPlain},
    {"Sentrel Module", kTimes, 12, kGray, kBold},
};

// Chosen by substring anywhere in the third field, in this order: "MM:" wins even when "GK:" also
// appears, and anything else, an empty field included, gets the hook text; e.g. "GS:5" gives the
// keyboard-reader lines.
const std::vector<RichLine>& ExplanationFor(const std::string& detection) {
  if (detection.find("MM:") != std::string::npos) return kPasswordReaderText;
  if (detection.find("GK:") != std::string::npos || detection.find("GS:") != std::string::npos)
    return kKeyboardReaderText;
  return kKeyboardHookerText;
}

// Each line gets "\r\n" appended, so a text that already ends in "\r\n" leaves an empty line after
// it.
void AddLines(winui::RichEdit& edit, const std::vector<RichLine>& lines) {
  for (const RichLine& line : lines)
    AddRichText(edit, std::string(line.text) + "\r\n", line.font, line.size, static_cast<long>(line.colour),
                line.styles);
}

// A field of the question; a missing one fails as a list access does.
const std::string& Field(const std::vector<std::string>& fields, size_t index) {
  // For a question with two fields, asking for index 2 throws "List index out of bounds (2)";
  // FormShow catches and shows it, and whatever was filled before stays.
  if (index >= fields.size()) {
    std::string message = "List index out of bounds (";
    message += std::to_string(index);
    message += ")";
    throw winui::Error(message);
  }
  return fields[index];
}

}  // namespace

TfrmMain::TfrmMain()
    : Form("TfrmMain", "Sentrel", 460, 300, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0,
           UserWindowOwner()) {
  SetClientSize(442, 264);
  CenterOnScreen();
  KeepInSwitchList();
  ImageICON.AutoSize = true;
  ImageICON.Transparent = true;
  MemoPath.SetFontColor(kRed);
  // Flat and borderless inside the group box.
  SetWindowLongPtrA(rtfInf.Handle(), GWL_EXSTYLE, GetWindowLongPtrA(rtfInf.Handle(), GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
  // SWP_FRAMECHANGED makes the system recompute the non-client area; without it the removed client
  // edge would still be drawn.
  SetWindowPos(rtfInf.Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  cmdDisable.SetIcon(winui::Icon::FromResource(MenuPictureFirst + PictureDisable, 16));
  cmdEnable.SetIcon(winui::Icon::FromResource(MenuPictureFirst + PictureBootwise, 16));
  cmdDisable.OnClick = [this] { cmdDisableClick(); };
  cmdEnable.OnClick = [this] { cmdEnableClick(); };
  TimerPath.OnTimer = [this] { TimerPathTimer(); };
  OnShow = [this] { FormShow(); };
  // Runs after every handler is wired, so the dialog is already topmost before it is first shown.
  FormCreate();
}

void TfrmMain::FormCreate() {
  MakeTopmost();
  GroupBox1.SetText("Information");
}

int TfrmMain::Execute() {
  // FormClose runs after ShowModal returns, whether a button or the system menu closed the dialog.
  int result = ShowModal();
  FormClose();
  return result;
}

void TfrmMain::FormShow() {
  // Focus is set before filling, so it lands on Disable even when a missing field stops the
  // filling.
  cmdDisable.SetFocus();
  try {
    FillFromQuestion();
  } catch (...) {
    winui::App().ShowException(std::current_exception());
  }
}

void TfrmMain::FillFromQuestion() {
  // A null MessageText gives empty text, which splits into no fields, so the read of field 1 below
  // throws at once.
  MemoPath.SetText(MessageText ? MessageText : "");
  const std::vector<std::string> fields = SplitQuestionFields(MemoPath.Text());
  // Field 1 is read before the path replaces the text, so on a one-field question the memo still
  // shows the whole question when the error is reported.
  TargetWindow = QuestionWindow(Field(fields, 1));
  // ShowWindowAsync does not wait for the other window's thread to respond.
  if (TargetWindow) ShowWindowAsync(TargetWindow, SW_SHOWNORMAL);
  MemoPath.SetText(Field(fields, 0));
  AddLines(rtfInf, ExplanationFor(Field(fields, 2)));
  AddLines(rtfInf, kClosingLines);
  // Puts the caret at the start so the explanation shows from its top.
  rtfInf.Select(0, 0);
  ImageICON.SetIcon(GetFileIcon(MemoPath.Text()));
  // When no file icon was found, the picture for a program without an icon is taken from the tray
  // window, or loaded from the resources when there is no tray window.
  if (!FileIconFound)
    ImageICON.SetIcon(frmTray ? frmTray->ImageDLL : winui::Icon::FromResource(IconModule, 32));
  TimerPath.SetEnabled(true);
}

void TfrmMain::TimerPathTimer() {
  // With 100 ms ticks the count runs 0..15: the frame toggles on each tick, the colour swaps when
  // the count reaches 8 or 0 (every 0.8 s), and the dialog is raised again at 0 (every 1.6 s).
  BlinkCount = (BlinkCount + 1) % 16;
  // InvertWindowFrame toggles, so two ticks leave the frame as it was; FormClose relies on this
  // parity.
  if (TargetWindow) InvertWindowFrame(TargetWindow);
  if (BlinkCount % 8 == 0) {
    // Red text turns blue and hides the icon; blue turns red and shows it, so the icon shows only
    // while the path is red, as it starts.
    const bool wasRed = MemoPath.FontColor() == kRed;
    ImageICON.SetVisible(!wasRed);
    MemoPath.SetFontColor(wasRed ? kBlue : kRed);
  }
  if (BlinkCount == 0) MakeTopmost();
}

void TfrmMain::FormClose() {
  // The timer stops first, so no tick can invert the frame again after it is restored.
  TimerPath.SetEnabled(false);
  // An odd count leaves the other window's frame inverted: invert it back.
  if (TargetWindow && BlinkCount % 2 == 1) InvertWindowFrame(TargetWindow);
}

void TfrmMain::Finish(int result, DWORD word) {
  // Result and Hide come before the answer is written; memcpy copies the four bytes without
  // assuming Answer is aligned.
  SetModalResult(result);
  Hide();
  if (Answer) std::memcpy(Answer, &word, sizeof word);
}

// Disable ends with IDNO and writes DenyWord, 0; Enable ends with IDYES and writes the all-ones
// AllowWord.
void TfrmMain::cmdDisableClick() { Finish(IDNO, DenyWord); }

void TfrmMain::cmdEnableClick() { Finish(IDYES, AllowWord); }
