// Tabs with one page each; a page is a panel that holds that tab's controls.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"

namespace winui {

class PageControl : public Control {
 public:
  PageControl(const Window& parent, int left, int top, int width, int height);

  Panel& AddPage(const std::string& caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Panel& Page(int index) { return *pages_.at(static_cast<size_t>(index)); }
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // Places the pages in the tab's display area again, after the control was moved or resized.
  void LayoutPages();

  std::function<void()> OnChange;
  bool HandleNotify(NMHDR& header, LRESULT& result) override;

  // Alt with a letter that the caption of a tab marks (as in "&Other Tools") selects that tab of a page
  // control of the window `root`, unless a visible control of the window marks the same letter: the
  // controls at hand come first. True when a tab was selected.
  static bool SelectTabByMnemonic(HWND root, char key);

 private:
  void ShowActivePage();
  int TabWithMnemonic(char key) const;
  const Window& parent_;
  std::vector<std::unique_ptr<Panel>> pages_;
};

}  // namespace winui
