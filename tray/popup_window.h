// The notification window: slides in at the bottom right of the screen for a notice, showing the
// program's icon, file name and status, and drives the tray icon's blinking through the tray window.
#pragma once
#include <windows.h>

#include "controls.h"
#include "form.h"
#include "image.h"
#include "timer.h"

// A panel with a two-pixel raised edge.
class PopupPanel : public winui::Panel {
 public:
  using Panel::Panel;

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class TfrmPopup : public winui::Form {
 public:
  static constexpr int PopupWidth = 142, PopupHeight = 37;
  // Ticks of one run: 67 ticks of 30 ms, a blink step every 12.
  static constexpr int LastTick = 66, TicksPerBlink = 12;

  TfrmPopup();

  // One tick of TimerMoving: slide in, send a blink step now and then, end the run after its last tick.
  void TimerMovingTimer();
  // The click on the icon: the tray window shows the application, and the run stops where it is.
  void ImageICONClick();
  // Shows the window without taking the focus from the program the user works in.
  void ShowInactive();

  // The ticks of the current run, 0 to 66.
  int TickCount = 0;
  // The program path of the current notice (at most 270 characters and the NUL); the tray window reads
  // it for its balloon text and icon.
  char MessageText[271] = {};

  PopupPanel Panel1{*this, 1, 0, 141, 37};
  winui::Image ImageICON{Panel1, 2, 2, 32, 32};
  winui::Label lblName{Panel1, "", 35, 4, 103, 13, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS};
  winui::Label lblStatus{Panel1, "", 35, 19, 65, 13};
  winui::Timer TimerMoving{30};

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void FormCreate();
  // Sends a window message to the tray window, wherever it is; nothing when there is none.
  static void SendToTray(UINT msg);
};
