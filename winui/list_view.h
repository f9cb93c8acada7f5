// A list view in report view: columns, rows with sub-items, pictures, check boxes, selection, sorting.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "control.h"

namespace winui {

class ImageList;

class ListView : public Control {
 public:
  // The list borrows the image lists it is given: their ImageList objects free them.
  ListView(const Window& parent, int left, int top, int width, int height, bool checkBoxes = false);
  ~ListView() override;

  void AddColumn(const std::string& caption, int width);
  // The last column takes the width that the others leave, now and whenever the list's client area
  // changes (a scroll bar coming or going), so the list never needs a horizontal scroll bar for it.
  void FillLastColumn();
  void SetSmallImages(ImageList* images);
  void SetCheckBoxes(bool on);

  // Appends a row; returns its index. Sub-item columns count from 1.
  int AddItem(const std::string& caption, int imageIndex = -1, LPARAM data = 0);
  void SetSubItem(int item, int column, const std::string& text);
  std::string ItemText(int item, int column = 0) const;
  // The same for texts outside the code page.
  int AddItem(const std::wstring& caption, int imageIndex = -1, LPARAM data = 0);
  void SetSubItem(int item, int column, const std::wstring& text);
  std::wstring WideItemText(int item, int column = 0) const;
  int Count() const { return static_cast<int>(SendMessageA(handle_, LVM_GETITEMCOUNT, 0, 0)); }
  void DeleteItem(int item) { SendMessageA(handle_, LVM_DELETEITEM, item, 0); }
  void Clear() { SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0); }

  LPARAM ItemData(int item) const;
  void SetItemData(int item, LPARAM data);
  int ItemImage(int item) const;
  void SetItemImage(int item, int imageIndex);
  bool Checked(int item) const;
  void SetChecked(int item, bool checked);
  // Takes the check box away from one row (a row that is only a message, for instance).
  void HideCheckBox(int item);

  int Selected() const;  // the first selected row, or -1
  void Select(int item);
  // Rows ordered by their data values: compare returns <0, 0 or >0.
  void Sort(std::function<int(LPARAM a, LPARAM b)> compare);

  std::function<void(int item, bool selected)> OnSelectItem;
  std::function<void(int item, bool checked)> OnItemChecked;
  std::function<void(int column)> OnColumnClick;
  // A click ended over the list: the row under it (or -1), the button and the point in client coordinates.
  enum class MouseButton { Left, Right };
  std::function<void(int item, MouseButton button, POINT point)> OnMouseUp;
  std::function<void(int item)> OnDblClick;

  bool HandleNotify(NMHDR& header, LRESULT& result) override;

 private:
  int columns_ = 0;
};

}  // namespace winui
