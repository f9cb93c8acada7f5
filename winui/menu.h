// Menus: items with captions, pictures from an image list, check marks, a default (bold) item and
// sub-menus; a popup menu shown at a point and a main menu for a form's menu bar.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winui {

class ImageList;

class MenuItem {
 public:
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;
  virtual ~MenuItem();

  // Appends an item; caption "-" makes a separator. imageIndex -1: no picture.
  MenuItem& Add(const std::string& name, const std::string& caption, int imageIndex = -1,
                std::function<void()> onClick = {});

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);

  // Runs OnClick; does nothing while the item is disabled.
  void Click();
  std::function<void()> OnClick;

  // The menu handle of an item's sub-menu (or of a root menu).
  HMENU Handle() const { return submenu_; }
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  MenuItem* Find(const std::string& name);

  // Clicks the item with that command id; false when there is none.
  static bool ClickById(UINT id);

 protected:
  MenuItem(MenuItem* parent, std::string name, std::string caption, int imageIndex, bool bar = false);
  void Rebuild();
  const ImageList* Images() const;
  ImageList* images_ = nullptr;  // set on roots

 private:
  friend bool HandleMenuOwnerMessage(UINT, WPARAM, LPARAM, LRESULT&);
  void Changed();

  MenuItem* parent_;
  std::string name_, caption_;
  int imageIndex_;
  UINT id_;
  bool visible_ = true, enabled_ = true, checked_ = false, default_ = false;
  HMENU submenu_ = nullptr;
  bool isBar_ = false;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu : public MenuItem {
 public:
  PopupMenu();
  void SetImages(ImageList* images) { images_ = images; }
  // Shows the menu at a screen point (the cursor's when omitted) and clicks the chosen item once the
  // menu has closed. The owner receives the menu's drawing messages (default: the application window).
  void Popup(int x, int y, HWND owner = nullptr);
  void PopupAtCursor(HWND owner = nullptr);
  std::function<void()> OnPopup;
};

class MainMenu : public MenuItem {
 public:
  MainMenu();
  void SetImages(ImageList* images) { images_ = images; }
};

// Draws the pictures of menu items for whatever window owns the menu. True when handled.
bool HandleMenuOwnerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace winui
