// The program list of the list window, which needs more than the window layer gives: it reports its
// keys (Enter included, which a dialog would otherwise take).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "controls.h"
#include "list_view.h"

class ProgramListView : public winui::ListView {
 public:
  ProgramListView(const winui::Window& parent, int left, int top, int width, int height);
  ~ProgramListView() override;

  // A font of the list's own, by name and height in pixels (negative: character height).
  void SetFontByHeight(const std::string& name, int height);
  // The column's header picture from the small image list.
  void SetColumnImage(int column, int imageIndex);
  void Deselect();

  // Every key pressed while the list has the focus; the list handles the key as usual afterwards.
  std::function<void(WORD key)> OnKeyDown;
  bool HandleNotify(NMHDR& header, LRESULT& result) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
  HFONT font_ = nullptr;
};

// A font by name, height in pixels (negative: character height) and weight.
HFONT CreateNamedFont(const std::string& name, int height, int weight);

// Puts a picture or frame that others lie on at the bottom of its siblings and keeps it from painting
// over them.
void SendToBack(const winui::Window& control);
