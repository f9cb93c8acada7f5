/*
 * Builds a tab control whose pages are panels that share its parent and lie over its display area,
 * with only the panel of the selected tab visible. AddPage inserts the tab, creates the panel and
 * raises it above the tab control, then lays out and shows the pages. A programmatic selection and
 * the user's TCN_SELCHANGE both go through ShowActivePage. SelectTabByMnemonic lets visible
 * buttons and labels claim an Alt letter first, and only then searches the tab captions of page
 * controls.
 */
#include "page_control.h"

#include <vector>

namespace winui {
namespace {

// CharUpperA treats a pointer argument whose high word is zero as one character. The byte is
// widened without sign extension, passed in the pointer, and the result is read back the same way.
char Upper(char key) {
  auto code = static_cast<UINT_PTR>(static_cast<unsigned char>(key));
  return static_cast<char>(reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(code))));
}

// The letter that "&" marks in a caption ("&&" is a plain "&"), upper-cased; 0 when there is none.
char MnemonicOf(const std::string& caption) {
  // The loop stops one short of the end, so a trailing lone '&' marks nothing. "E&xit" gives 'X',
  // and "Save &&As" gives 0.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return Upper(caption[i + 1]);
    ++i;
  }
  return 0;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// EnumChildWindows reaches descendants at every depth, so controls on pages are included.
std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> found;
  EnumChildWindows(root, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool IsClass(HWND hwnd, const char* name) {
  char actual[32] = {};
  GetClassNameA(hwnd, actual, sizeof actual);
  return lstrcmpiA(actual, name) == 0;
}

// A visible, enabled button or label whose caption marks `key`: the dialog keys give it the letter.
bool ControlClaims(HWND hwnd, char key) {
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return false;
  // A static control shows its mnemonic only without SS_NOPREFIX; buttons are taken as they are.
  bool label = IsClass(hwnd, "Static") && !(GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_NOPREFIX);
  if (!label && !IsClass(hwnd, "Button")) return false;
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1);
  GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()));
  return MnemonicOf(text.data()) == key;
}

}  // namespace

PageControl::PageControl(const Window& parent, int left, int top, int width, int height)
    : Control(parent, WC_TABCONTROLA, "", WS_TABSTOP | WS_CLIPSIBLINGS, 0, left, top, width, height),
      parent_(parent) {}

Panel& PageControl::AddPage(const std::string& caption) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(caption.c_str());
  // Inserting at pages_.size() appends the tab, which keeps tab indexes and pages_ indexes equal.
  SendMessageA(handle_, TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&item));
  // The 10x10 size is a placeholder that LayoutPages replaces right below.
  pages_.push_back(std::make_unique<Panel>(parent_, 0, 0, 10, 10));
  // Pages lie above the tab control, which they share a parent with.
  SetWindowPos(pages_.back()->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  LayoutPages();
  ShowActivePage();
  return *pages_.back();
}

// This is -1 when no tab is selected, and then ShowActivePage hides every page.
int PageControl::ActivePageIndex() const { return static_cast<int>(SendMessageA(handle_, TCM_GETCURSEL, 0, 0)); }

void PageControl::SetActivePageIndex(int index) {
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page is switched here and OnChange is not raised.
  SendMessageA(handle_, TCM_SETCURSEL, index, 0);
  ShowActivePage();
}

void PageControl::LayoutPages() {
  RECT r = Bounds();
  // With FALSE, TCM_ADJUSTRECT shrinks the control's rectangle to the display area below the tabs.
  SendMessageA(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  for (auto& page : pages_) page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void PageControl::ShowActivePage() {
  int active = ActivePageIndex();
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == active);
}

int PageControl::TabWithMnemonic(char key) const {
  for (int i = 0; i < PageCount(); ++i) {
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // A caption longer than 255 characters is cut before its mnemonic is looked for.
    item.cchTextMax = sizeof text;
    if (SendMessageA(handle_, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)) && MnemonicOf(text) == key) return i;
  }
  return -1;
}

bool PageControl::SelectTabByMnemonic(HWND root, char key) {
  key = Upper(key);
  // Upper-casing makes Alt+x and Alt+X equal, as MnemonicOf upper-cases too. The values 0 and '&'
  // are never mnemonics.
  if (!key || key == '&') return false;
  const std::vector<HWND> descendants = Descendants(root);
  for (HWND hwnd : descendants)
    if (ControlClaims(hwnd, key)) return false;
  for (HWND hwnd : descendants) {
    // The first visible, enabled page control in enumeration order that has a matching tab wins.
    auto* tabs = dynamic_cast<PageControl*>(Control::FromHandle(hwnd));
    if (!tabs || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
    int index = tabs->TabWithMnemonic(key);
    if (index < 0) continue;
    ::SetFocus(hwnd);
    if (index != tabs->ActivePageIndex()) {
      tabs->SetActivePageIndex(index);
      // OnChange is raised by hand here because SetActivePageIndex sends no notification.
      if (tabs->OnChange) tabs->OnChange();
    }
    return true;
  }
  return false;
}

bool PageControl::HandleNotify(NMHDR& header, LRESULT& result) {
  result = 0;
  if (header.code != TCN_SELCHANGE) return false;
  ShowActivePage();
  if (OnChange) OnChange();
  return true;
}

}  // namespace winui
