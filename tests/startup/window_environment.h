// What a test program needs before it creates the startup manager's window in its own process.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "application.h"

class WindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    winui::App().Initialize();
    winui::App().SetTitle("Bootwise");
  }
};

// Lets the window handle what is pending, for about `milliseconds`.
inline void Pump(DWORD milliseconds = 0) {
  DWORD until = GetTickCount() + milliseconds;
  do {
    winui::App().ProcessMessages();
    if (milliseconds) Sleep(10);
  } while (GetTickCount() < until);
}
