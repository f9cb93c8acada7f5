// The two controls of the list window that need more than the window layer gives: the program list,
// which reports its keys (Enter included, which a dialog would otherwise take), and the path memo with
// its own text colour.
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
  // Stretches the last column over the width that the others leave.
  void FillLastColumn(int column);
  void Deselect();

  // Every key pressed while the list has the focus; the list handles the key as usual afterwards.
  std::function<void(WORD key)> OnKeyDown;
  bool HandleNotify(NMHDR& header, LRESULT& result) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
  HFONT font_ = nullptr;
};

// A read-only, borderless, multi-line text on the window's background, in a bold font of its own
// whose colour can change.
class PathMemo : public winui::Edit {
 public:
  PathMemo(const winui::Window& parent, int left, int top, int width, int height);
  ~PathMemo() override;
  COLORREF FontColor() const { return color_; }
  void SetFontColor(COLORREF color);
  bool HandleColor(HDC dc, HBRUSH& brush) override;

 private:
  COLORREF color_ = 0;
  HFONT font_ = nullptr;
};

// Puts a picture or frame that others lie on at the bottom of its siblings and keeps it from painting
// over them.
void SendToBack(const winui::Window& control);
