/*
 * Adds behaviour to list views by subclassing their windows. SwallowKeys and OnContextMenu fill
 * one static map from window handle to settings, and a single subclass procedure reads it for
 * every hooked list. A list is subclassed the first time either setter is used for it and unhooked
 * when its window is destroyed. The other functions pass through to the list view or adjust its
 * styles.
 */
#include "list_rows.h"

#include <commctrl.h>
#include <windowsx.h>

#include <map>
#include <vector>

#include "guard.h"

namespace bootwise {

namespace {

struct ListHooks {
  bool swallowKeys = false;
  std::function<void(POINT)> onMenu;
};

std::map<HWND, ListHooks>& Hooks() {
  static std::map<HWND, ListHooks> hooks;
  return hooks;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  auto found = Hooks().find(hwnd);
  if (found != Hooks().end()) {
    ListHooks& hooks = found->second;
    // Only WM_KEYDOWN is dropped; the other key messages still go on.
    if (msg == WM_KEYDOWN && hooks.swallowKeys) return 0;
    if (msg == WM_CONTEXTMENU && hooks.onMenu) {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (point.x == -1 && point.y == -1) {  // from the keyboard: below the selected row, or the corner
        RECT row{};
        int selected = static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        // LVM_GETITEMRECT reads the part of the row wanted from left. With no selection, or when
        // the call fails, the point falls back to (8, 0) in client coordinates.
        row.left = LVIR_BOUNDS;
        if (selected < 0 || !SendMessageW(hwnd, LVM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&row))) row = {};
        point = {row.left + 8, row.bottom};
        ClientToScreen(hwnd, &point);
      }
      // The handler runs from a local copy, so a change to this list's hooks during the call does
      // not touch the function being run.
      std::function<void(POINT)> onMenu = hooks.onMenu;
      winui::Guarded([&] { onMenu(point); });
      return 0;
    }
    // WM_NCDESTROY is the window's last message: the subclass and its map entry go then, so a
    // later window that gets the same handle starts without hooks.
    if (msg == WM_NCDESTROY) {
      RemoveWindowSubclass(hwnd, ListProc, 0);
      Hooks().erase(found);
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

ListHooks& HooksOf(winui::ListView& list) {
  HWND hwnd = list.Handle();
  // count is checked before operator[], which would create the entry, so each handle is subclassed
  // once.
  if (!Hooks().count(hwnd)) SetWindowSubclass(hwnd, ListProc, 0, 0);
  return Hooks()[hwnd];
}

}  // namespace

void UseReportLook(winui::ListView& list) {
  SendMessageW(list.Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
  LONG_PTR style = GetWindowLongPtrW(list.Handle(), GWL_STYLE);
  SetWindowLongPtrW(list.Handle(), GWL_STYLE, style | LVS_NOSORTHEADER);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list.Handle(), LVM_GETHEADER, 0, 0));
  // Without HDS_BUTTONS the header items neither look like buttons nor act as buttons.
  if (header) SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~HDS_BUTTONS);
}

int AddRow(winui::ListView& list, const std::wstring& caption, int imageIndex, LPARAM data) {
  return list.AddItem(caption, imageIndex, data);
}

void SetSubItem(winui::ListView& list, int item, int column, const std::wstring& text) {
  list.SetSubItem(item, column, text);
}

std::wstring RowText(const winui::ListView& list, int item, int column) { return list.WideItemText(item, column); }

bool HasCheckBoxes(const winui::ListView& list) {
  return (SendMessageW(list.Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
}

void SwallowKeys(winui::ListView& list) { HooksOf(list).swallowKeys = true; }

void OnContextMenu(winui::ListView& list, std::function<void(POINT screen)> onMenu) {
  HooksOf(list).onMenu = std::move(onMenu);
}

}  // namespace bootwise
