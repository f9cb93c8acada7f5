/*
 * Builds a tree of menu items over Win32 menus. Each item owns its children and, once it has any,
 * a menu handle; its own entry lives in its parent's menu, so every change rebuilds the parent's
 * menu from its item list. A global table maps command ids to live items so a chosen id finds its
 * item. Pictures come from the root's image list and are measured and drawn by
 * HandleMenuOwnerMessage when the owner window receives those messages. PopupMenu shows a context
 * menu and runs the chosen item; MainMenu's root is a menu bar.
 */
#include "menu.h"

#include <map>

#include "application.h"
#include "error.h"
#include "image_list.h"

namespace winui {
namespace {

// Command ids start above the dialog ids (IDOK ... IDCONTINUE) so the two never meet.
UINT nextId = 1000;
std::map<UINT, MenuItem*>& ItemsById() {
  // Function-local static, so the table exists from the first item made.
  static std::map<UINT, MenuItem*> items;
  return items;
}

}  // namespace

MenuItem::MenuItem(MenuItem* parent, std::string name, std::string caption, int imageIndex, bool bar)
    : parent_(parent), name_(std::move(name)), caption_(std::move(caption)), imageIndex_(imageIndex), id_(nextId++) {
  ItemsById()[id_] = this;
  if (bar) {
    // A bar gets a menu bar at once; other items get a popup menu only when their first child is
    // added.
    submenu_ = CreateMenu();
    isBar_ = true;
  }
}

MenuItem::~MenuItem() {
  ItemsById().erase(id_);
  // Detach the sub-menus first: each item destroys its own, and DestroyMenu would destroy them again.
  if (submenu_)
    while (GetMenuItemCount(submenu_) > 0) RemoveMenu(submenu_, 0, MF_BYPOSITION);
  items_.clear();
  // By now the children have destroyed their own menus and none remain attached to this one.
  if (submenu_) DestroyMenu(submenu_);
}

MenuItem& MenuItem::Add(const std::string& name, const std::string& caption, int imageIndex,
                        std::function<void()> onClick) {
  // The menu is created lazily, on the first child.
  if (!submenu_) submenu_ = CreatePopupMenu();
  items_.push_back(std::unique_ptr<MenuItem>(new MenuItem(this, name, caption, imageIndex)));
  items_.back()->OnClick = std::move(onClick);
  Rebuild();
  if (parent_) parent_->Rebuild();  // an item that just got a sub-menu
  return *items_.back();
}

MenuItem* MenuItem::Find(const std::string& name) {
  for (auto& item : items_) {
    if (item->name_ == name) return item.get();
    // Depth first: an item's descendants are searched before its next sibling, and the first match
    // wins when names repeat; the item itself is never compared.
    if (MenuItem* found = item->Find(name)) return found;
  }
  return nullptr;
}

void MenuItem::SetCaption(const std::string& caption) { caption_ = caption; Changed(); }
void MenuItem::SetImageIndex(int index) { imageIndex_ = index; Changed(); }
void MenuItem::SetVisible(bool visible) { visible_ = visible; Changed(); }
void MenuItem::SetEnabled(bool enabled) { enabled_ = enabled; Changed(); }
void MenuItem::SetChecked(bool checked) { checked_ = checked; Changed(); }

void MenuItem::SetDefault(bool isDefault) {
  if (isDefault && parent_)
    for (auto& sibling : parent_->items_) sibling->default_ = false;
  default_ = isDefault;
  Changed();
}

void MenuItem::Changed() {
  // The item's entry lives in the parent's menu; a root has no entry, so there is nothing to
  // update.
  if (parent_) parent_->Rebuild();
}

void MenuItem::Click() {
  if (enabled_ && OnClick) OnClick();
}

bool MenuItem::ClickById(UINT id) {
  auto found = ItemsById().find(id);
  // An id with no live item answers false and runs nothing.
  if (found == ItemsById().end()) return false;
  found->second->Click();
  return true;
}

const ImageList* MenuItem::Images() const {
  const MenuItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->images_;
}

void MenuItem::Rebuild() {
  if (!submenu_) return;
  while (GetMenuItemCount(submenu_) > 0) RemoveMenu(submenu_, 0, MF_BYPOSITION);
  UINT position = 0;
  for (auto& item : items_) {
    if (!item->visible_) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    if (item->caption_ == "-") {
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
    } else {
      info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
      info.dwTypeData = const_cast<char*>(item->caption_.c_str());
      info.wID = item->id_;
      info.fState = (item->enabled_ ? MFS_ENABLED : MFS_DISABLED) | (item->checked_ ? MFS_CHECKED : 0) |
                    (item->default_ ? MFS_DEFAULT : 0);
      // The item's address travels as item data and comes back in WM_MEASUREITEM and WM_DRAWITEM.
      info.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
      info.hSubMenu = item->submenu_;
      if (item->imageIndex_ >= 0 && Images() && !isBar_) {
        info.fMask |= MIIM_BITMAP;
        // HBMMENU_CALLBACK makes the system ask the owner to measure and draw the picture; bar
        // entries never get one.
        info.hbmpItem = HBMMENU_CALLBACK;
      }
    }
    InsertMenuItemA(submenu_, position++, TRUE, &info);
  }
}

PopupMenu::PopupMenu() : MenuItem(nullptr, "", "", -1) {}

void PopupMenu::Popup(int x, int y, HWND owner) {
  if (!owner) owner = App().Handle();
  if (!Handle()) return;
  // OnPopup runs before Rebuild, so changes it makes appear in this popup.
  if (OnPopup) OnPopup();
  Rebuild();
  // The owner must be in front, or the menu stays open when the user clicks elsewhere (tray menus).
  SetForegroundWindow(owner);
  UINT id = static_cast<UINT>(
      TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
  // Posted to the owner right after the menu closes, as the companion step to the
  // SetForegroundWindow call for tray menus.
  PostMessageA(owner, WM_NULL, 0, 0);
  if (id) ClickById(id);
}

void PopupMenu::PopupAtCursor(HWND owner) {
  POINT p{};
  GetCursorPos(&p);
  Popup(p.x, p.y, owner);
}

MainMenu::MainMenu() : MenuItem(nullptr, "", "", -1, true) {}

bool HandleMenuOwnerMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlType != ODT_MENU) return false;
    auto* item = reinterpret_cast<MenuItem*>(measure->itemData);
    const ImageList* images = item ? item->Images() : nullptr;
    // Returning false leaves items without an image list to default handling.
    if (!images) return false;
    // A little air on either side of the picture, as native menus leave.
    measure->itemWidth = static_cast<UINT>(images->Width() + 4);
    measure->itemHeight = static_cast<UINT>(images->Height() + 2);
    result = TRUE;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (draw->CtlType != ODT_MENU) return false;
    auto* item = reinterpret_cast<MenuItem*>(draw->itemData);
    const ImageList* images = item ? item->Images() : nullptr;
    if (!images) return false;
    int top = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - images->Height()) / 2;
    // The picture is centred in the item rectangle: a 20-pixel-wide item and a 16-pixel picture
    // put it 2 pixels in.
    int left = draw->rcItem.left + (draw->rcItem.right - draw->rcItem.left - images->Width()) / 2;
    // Disabled items are drawn greyed through ImageList::Draw.
    images->Draw(draw->hDC, item->ImageIndex(), left, top, item->Enabled());
    result = TRUE;
    return true;
  }
  return false;
}

}  // namespace winui
