#include "page_control.h"

namespace winui {

PageControl::PageControl(const Window& parent, int left, int top, int width, int height)
    : Control(parent, WC_TABCONTROLA, "", WS_TABSTOP | WS_CLIPSIBLINGS, 0, left, top, width, height),
      parent_(parent) {}

Panel& PageControl::AddPage(const std::string& caption) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(caption.c_str());
  SendMessageA(handle_, TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&item));
  pages_.push_back(std::make_unique<Panel>(parent_, 0, 0, 10, 10));
  // Pages lie above the tab control, which they share a parent with.
  SetWindowPos(pages_.back()->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  LayoutPages();
  ShowActivePage();
  return *pages_.back();
}

int PageControl::ActivePageIndex() const { return static_cast<int>(SendMessageA(handle_, TCM_GETCURSEL, 0, 0)); }

void PageControl::SetActivePageIndex(int index) {
  SendMessageA(handle_, TCM_SETCURSEL, index, 0);
  ShowActivePage();
}

void PageControl::LayoutPages() {
  RECT r = Bounds();
  SendMessageA(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  for (auto& page : pages_) page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void PageControl::ShowActivePage() {
  int active = ActivePageIndex();
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == active);
}

bool PageControl::HandleNotify(NMHDR& header, LRESULT& result) {
  result = 0;
  if (header.code != TCN_SELCHANGE) return false;
  ShowActivePage();
  if (OnChange) OnChange();
  return true;
}

}  // namespace winui
