/*
 * Drives a report-style list view through its messages, with narrow and wide text variants of the
 * row calls. Rows carry an LPARAM value used for sorting, a picture index into a borrowed image
 * list and an optional check box held in the state image bits. HandleNotify turns the list's
 * notifications into the On... callbacks, filtering out changes that are not selection or check
 * changes. FillLastColumn adds a window subclass that refits the last column after every resize.
 */
#include "list_view.h"

#include <vector>

#include "image_list.h"

namespace winui {
namespace {

// Callback for LVM_SORTITEMS. compare is the address of the std::function held by Sort, valid
// because the sort runs inside that synchronous SendMessage. An exception makes the two rows count
// as equal.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM compare) {
  try {
    return (*reinterpret_cast<std::function<int(LPARAM, LPARAM)>*>(compare))(a, b);
  } catch (...) {
    return 0;  // nothing may unwind into the list view
  }
}

// One field of an item, named by its mask bit (LVIF_PARAM, LVIF_IMAGE), read or written.
LVITEMA GetItem(HWND list, int item, UINT mask) {
  LVITEMA entry{};
  entry.mask = mask;
  entry.iItem = item;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&entry));
  return entry;
}

void SetItem(HWND list, LVITEMA entry) { SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&entry)); }

// LVSCW_AUTOSIZE_USEHEADER on the last column stretches it over the remaining client width. The
// count comes from the header rather than columns_, so columns inserted elsewhere are counted too.
void FillLastColumnOf(HWND list) {
  auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  if (columns > 0) SendMessageA(list, LVM_SETCOLUMNWIDTH, columns - 1, LVSCW_AUTOSIZE_USEHEADER);
}

constexpr UINT_PTR kFillLastColumnId = 0x4C43;  // the subclass that keeps the last column filled

LRESULT CALLBACK FillLastColumnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // The list handles the message first, so on WM_SIZE the new client width is in place before the
  // last column is refitted.
  LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
  if (msg == WM_SIZE) FillLastColumnOf(hwnd);
  return result;
}

}  // namespace

ListView::ListView(const Window& parent, int left, int top, int width, int height, bool checkBoxes)
    // The image lists belong to their ImageList objects, which free them: the list only borrows them.
    : Control(parent, WC_LISTVIEWA, "",
              WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE,
              left, top, width, height) {
  DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP;
  // wParam names the styles to change and lParam their new values; passing the same set for both
  // turns them all on.
  SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  SetCheckBoxes(checkBoxes);
}

ListView::~ListView() {
  // A state image list can only be the check box pictures that the control made itself; since the
  // list borrows its image lists, it would not free them with the window.
  auto own = reinterpret_cast<HIMAGELIST>(SendMessageA(handle_, LVM_SETIMAGELIST, LVSIL_STATE, 0));
  // Nothing is destroyed when the list never made check box pictures.
  if (own) ImageList_Destroy(own);
}

void ListView::SetCheckBoxes(bool on) {
  SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, on ? LVS_EX_CHECKBOXES : 0);
}

void ListView::AddColumn(const std::string& caption, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<char*>(caption.c_str());
  column.cx = width;
  // columns_ serves as both insertion position and sub-item number, so columns are always
  // appended: the first gets 0, the next 1.
  column.iSubItem = columns_;
  SendMessageA(handle_, LVM_INSERTCOLUMNA, columns_, reinterpret_cast<LPARAM>(&column));
  ++columns_;
}

void ListView::FillLastColumn() {
  FillLastColumnOf(handle_);
  SetWindowSubclass(handle_, FillLastColumnProc, kFillLastColumnId, 0);
}

void ListView::SetSmallImages(ImageList* images) {
  SendMessageA(handle_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

int ListView::AddItem(const std::string& caption, int imageIndex, LPARAM data) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  // Inserting at Count() appends; the message returns the new row's index, or -1 on failure.
  item.iItem = Count();
  item.pszText = const_cast<char*>(caption.c_str());
  item.iImage = imageIndex;
  item.lParam = data;
  return static_cast<int>(SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListView::SetSubItem(int item, int column, const std::string& text) {
  LVITEMA entry{};
  entry.iSubItem = column;
  entry.pszText = const_cast<char*>(text.c_str());
  SendMessageA(handle_, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&entry));
}

std::string ListView::ItemText(int item, int column) const {
  std::vector<char> buffer(1024);
  for (;;) {
    LVITEMA entry{};
    entry.iSubItem = column;
    entry.pszText = buffer.data();
    entry.cchTextMax = static_cast<int>(buffer.size());
    LRESULT length = SendMessageA(handle_, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&entry));
    // The message returns the characters copied without the terminator. A result of size - 1 may
    // mean the text was cut, so the buffer grows fourfold: a 1023-character text fills the 1024
    // slots and the call is retried with 4096.
    if (length < static_cast<LRESULT>(buffer.size()) - 1) return std::string(buffer.data(), static_cast<size_t>(length));
    buffer.resize(buffer.size() * 4);
  }
}

int ListView::AddItem(const std::wstring& caption, int imageIndex, LPARAM data) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = Count();
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  item.iImage = imageIndex;
  item.lParam = data;
  return static_cast<int>(SendMessageW(handle_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListView::SetSubItem(int item, int column, const std::wstring& text) {
  LVITEMW entry{};
  entry.iSubItem = column;
  entry.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(handle_, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&entry));
}

std::wstring ListView::WideItemText(int item, int column) const {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    LVITEMW entry{};
    entry.iSubItem = column;
    entry.pszText = buffer.data();
    entry.cchTextMax = static_cast<int>(buffer.size());
    LRESULT length = SendMessageW(handle_, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&entry));
    // As in ItemText, with lengths counted in wide characters.
    if (length < static_cast<LRESULT>(buffer.size()) - 1) return std::wstring(buffer.data(), static_cast<size_t>(length));
    buffer.resize(buffer.size() * 4);
  }
}

LPARAM ListView::ItemData(int item) const { return GetItem(handle_, item, LVIF_PARAM).lParam; }

void ListView::SetItemData(int item, LPARAM data) {
  LVITEMA entry{};
  entry.mask = LVIF_PARAM;
  entry.iItem = item;
  entry.lParam = data;
  SetItem(handle_, entry);
}

int ListView::ItemImage(int item) const { return GetItem(handle_, item, LVIF_IMAGE).iImage; }

void ListView::SetItemImage(int item, int imageIndex) {
  LVITEMA entry{};
  entry.mask = LVIF_IMAGE;
  entry.iItem = item;
  entry.iImage = imageIndex;
  SetItem(handle_, entry);
}

bool ListView::Checked(int item) const {
  UINT state = static_cast<UINT>(SendMessageA(handle_, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15: 0 means no check box, 1 unchecked, 2 checked.
  return (state >> 12) == 2;
}

void ListView::SetChecked(int item, bool checked) {
  LVITEMA entry{};
  entry.stateMask = LVIS_STATEIMAGEMASK;
  // INDEXTOSTATEIMAGEMASK(2) is 2 << 12, the checked picture; 1 is the unchecked one.
  entry.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageA(handle_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&entry));
}

void ListView::HideCheckBox(int item) {
  LVITEMA entry{};
  entry.stateMask = LVIS_STATEIMAGEMASK;
  // State image 0 removes the box, and HandleNotify does not report this as an unchecking.
  entry.state = 0;
  SendMessageA(handle_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&entry));
}

int ListView::Selected() const {
  // Starting from -1 searches from the first row; -1 comes back when nothing is selected.
  return static_cast<int>(SendMessageA(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::Select(int item) {
  LVITEMA entry{};
  entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  entry.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(handle_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&entry));
  // FALSE asks for the row to become fully visible, not just partly.
  SendMessageA(handle_, LVM_ENSUREVISIBLE, item, FALSE);
}

void ListView::Sort(std::function<int(LPARAM a, LPARAM b)> compare) {
  // compare is held in this frame until the sort returns, and the rows' data values reach it as a
  // and b.
  SendMessageA(handle_, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&compare), reinterpret_cast<LPARAM>(CompareRows));
}

bool ListView::HandleNotify(NMHDR& header, LRESULT& result) {
  // Every notification handled here answers 0.
  result = 0;
  switch (header.code) {
    case LVN_ITEMCHANGED: {
      auto& change = reinterpret_cast<NMLISTVIEW&>(header);
      // An item of -1 stands for all rows; a change without LVIF_STATE carries no selection or
      // check change.
      if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return true;
      // XOR keeps only the bits that differ between the old and new state.
      UINT changed = change.uOldState ^ change.uNewState;
      // Selection is reported on both gaining and losing it. For check boxes, state image 1 to 2
      // reports checked and 2 to 1 unchecked, while 0 to 1 and 2 to 0 are not reported.
      if ((changed & LVIS_SELECTED) && OnSelectItem) OnSelectItem(change.iItem, (change.uNewState & LVIS_SELECTED) != 0);
      // A row getting its first check box (state image 0 to 1) is not a user's change.
      if ((changed & LVIS_STATEIMAGEMASK) && (change.uOldState & LVIS_STATEIMAGEMASK) &&
          (change.uNewState & LVIS_STATEIMAGEMASK) && OnItemChecked)
        OnItemChecked(change.iItem, (change.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
      return true;
    }
    case LVN_COLUMNCLICK:
      if (OnColumnClick) OnColumnClick(reinterpret_cast<NMLISTVIEW&>(header).iSubItem);
      return true;
    case NM_CLICK:
    case NM_RCLICK: {
      auto& click = reinterpret_cast<NMITEMACTIVATE&>(header);
      if (OnMouseUp)
        OnMouseUp(click.iItem, header.code == NM_CLICK ? MouseButton::Left : MouseButton::Right, click.ptAction);
      return true;
    }
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(reinterpret_cast<NMITEMACTIVATE&>(header).iItem);
      return true;
    default:
      // Other notifications are left to the caller.
      return false;
  }
}

}  // namespace winui
