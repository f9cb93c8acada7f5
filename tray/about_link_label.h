// A label drawn as a web link: underlined, in the link colour, with the hand cursor; a click runs OnClick.
#pragma once
#include <windows.h>

#include <string>

#include "controls.h"

class LinkLabel : public winui::Label {
 public:
  LinkLabel(const winui::Window& parent, const std::string& text, int left, int top, int width, int height);
  ~LinkLabel() override;

  // Drawn by the label itself, so that the underline ends where the text ends.
  bool HandleDrawItem(DRAWITEMSTRUCT& item) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
};
