/*
 * Wraps the list window's program list as a subclassed list view, and adds two helpers that the
 * window uses for fonts and stacking order. The subclass procedure installed in the constructor
 * makes the dialog manager pass Enter to the list. HandleNotify turns LVN_KEYDOWN notifications
 * into calls of OnKeyDown, so the window sees every key. The list owns at most one font at a time:
 * SetFontByHeight creates it, and it is deleted when a new one replaces it or when the list is
 * destroyed.
 */
#include "list_controls.h"

#include <commctrl.h>

HFONT CreateNamedFont(const std::string& name, int height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, name.c_str());
}

ProgramListView::ProgramListView(const winui::Window& parent, int left, int top, int width, int height)
    : ListView(parent, left, top, width, height) {
  // Headers that do nothing when clicked, grid lines, no editing in place.
  SetWindowLongPtrA(handle_, GWL_STYLE, GetWindowLongPtrA(handle_, GWL_STYLE) | LVS_NOSORTHEADER);
  SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
  // Subclass id 1 must match the id the destructor passes to RemoveWindowSubclass.
  SetWindowSubclass(handle_, SubclassProc, 1, 0);
}

ProgramListView::~ProgramListView() {
  RemoveWindowSubclass(handle_, SubclassProc, 1);
  if (font_) {
    // The font is detached first so the control never holds a deleted handle.
    SetFont(nullptr);
    DeleteObject(font_);
  }
}

LRESULT CALLBACK ProgramListView::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Enter belongs to the list (Detail Information), not to the dialog's default button.
  if (msg == WM_GETDLGCODE && lParam) {
    // lParam is null when the dialog manager only asks for the code without a pending message, so
    // it is tested before being read.
    const MSG* pending = reinterpret_cast<const MSG*>(lParam);
    if (pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
      return DefSubclassProc(hwnd, msg, wParam, lParam) | DLGC_WANTMESSAGE;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void ProgramListView::SetFontByHeight(const std::string& name, int height) {
  HFONT created = CreateNamedFont(name, height, FW_NORMAL);
  // The new font is set before the old one is deleted, so the control never refers to a freed
  // font.
  SetFont(created);
  if (font_) DeleteObject(font_);
  font_ = created;
}

void ProgramListView::SetColumnImage(int column, int imageIndex) {
  // The header draws from the list's small pictures.
  HWND header = reinterpret_cast<HWND>(SendMessageA(handle_, LVM_GETHEADER, 0, 0));
  if (!header) return;
  SendMessageA(header, HDM_SETIMAGELIST, 0, SendMessageA(handle_, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  HDITEMA item{};
  item.mask = HDI_FORMAT;
  // The current format is read first so that alignment and text flags survive; HDF_IMAGE is then
  // added to them.
  SendMessageA(header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
  item.mask = HDI_FORMAT | HDI_IMAGE;
  item.fmt |= HDF_IMAGE;
  item.iImage = imageIndex;
  SendMessageA(header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
}

void ProgramListView::Deselect() {
  LVITEMA entry{};
  entry.stateMask = LVIS_SELECTED;
  // Item -1 applies the change to every row, and state 0 under the LVIS_SELECTED mask clears the
  // selection.
  SendMessageA(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&entry));
}

bool ProgramListView::HandleNotify(NMHDR& header, LRESULT& result) {
  if (header.code == LVN_KEYDOWN) {
    // The key is only reported here; returning true keeps the base class from handling this
    // notification as well.
    result = 0;
    if (OnKeyDown) OnKeyDown(reinterpret_cast<NMLVKEYDOWN&>(header).wVKey);
    return true;
  }
  return ListView::HandleNotify(header, result);
}

void SendToBack(const winui::Window& control) {
  HWND hwnd = control.Handle();
  // WS_CLIPSIBLINGS keeps it from drawing over overlapping siblings, and HWND_BOTTOM puts it
  // beneath them, while its position, size and activation stay as they are.
  SetWindowLongPtrA(hwnd, GWL_STYLE, GetWindowLongPtrA(hwnd, GWL_STYLE) | WS_CLIPSIBLINGS);
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
