// The question dialog: asks the user whether a program that made a keyboard-spying call may go on,
// for one question from the queue, and writes the answer word when Enable or Disable is pressed.
#pragma once
#include <windows.h>

#include "application.h"
#include "controls.h"
#include "form.h"
#include "image.h"
#include "path_memo.h"
#include "rich_edit.h"
#include "timer.h"

class TfrmMain : public winui::Form {
 public:
  static constexpr DWORD AllowWord = 0xFFFFFFFF, DenyWord = 0;

  TfrmMain();

  // Shows the dialog modally for the question at MessageText and cleans up after it, whichever way it
  // was closed; the answer word is written by the buttons alone.
  int Execute();

  // Every 100 ms while the dialog waits: flashes the frame of the named window, blinks the path and its
  // icon every 0.8 s and keeps the dialog on top.
  void TimerPathTimer();
  // Fills the dialog from the question as it is shown; a missing field is reported and stops the
  // filling there.
  void FormShow();
  // Runs whenever the dialog closes: stops the timer and leaves the named window's frame as it was.
  void FormClose();
  void cmdDisableClick();
  void cmdEnableClick();

  int BlinkCount = 0;              // timer ticks modulo 16
  HWND TargetWindow = nullptr;     // the window the question names, or none
  const char* MessageText = nullptr;  // the question (not owned)
  void* Answer = nullptr;          // the 32-bit answer word (not owned); none: nothing is written

  winui::GroupBox GroupBox1{*this, "", 8, 8, 425, 217};
  winui::Image ImageICON{*this, 17, 24, 32, 32};
  PathMemo MemoPath{*this, 56, 26, 369, 38, CreateBoldFont(winui::App().Font()), ES_AUTOVSCROLL};
  winui::RichEdit rtfInf{*this, 16, 64, 409, 153};
  winui::Button cmdDisable{*this, "&Disable", 8, 232, 85, 25};
  winui::Button cmdEnable{*this, "&Enable", 103, 232, 85, 25};
  winui::Timer TimerPath{100};

 private:
  void FormCreate();
  void FillFromQuestion();
  void Finish(int result, DWORD word);
};
