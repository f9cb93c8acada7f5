// A picture control: shows a bitmap or an icon, optionally sized to it, stretched or transparent, and
// tells when the mouse pointer enters and leaves it and when it is clicked.
#pragma once
#include <windows.h>

#include <functional>

#include "control.h"
#include "graphics.h"

namespace winui {

class Image : public Control {
 public:
  Image(const Window& parent, int left, int top, int width, int height);

  // The picture as a bitmap (empty when the picture is an icon or nothing).
  const Bitmap& PictureBitmap() const { return bitmap_; }
  const Icon& PictureIcon() const { return icon_; }
  // Each copies the picture and repaints; a picture replaces the other kind.
  void SetBitmap(const Bitmap& bitmap);
  void SetIcon(const Icon& icon);
  void Clear();
  // The size the picture is drawn at (0 x 0 without a picture).
  SIZE PictureSize() const;

  bool AutoSize = false;     // the control takes the size of a new picture
  bool Stretch = false;      // the picture fills the control; otherwise it is drawn at its own size
  bool Transparent = false;  // the bitmap's bottom-left colour is left out
  void SetCursor(HCURSOR cursor) { cursor_ = cursor; }

  std::function<void()> OnClick;
  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseLeave;
  bool MouseInside() const { return inside_; }

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void MouseEntered() { if (OnMouseEnter) OnMouseEnter(); }
  virtual void MouseLeft() { if (OnMouseLeave) OnMouseLeave(); }
  void PictureChanged();

 private:
  void Paint(HDC dc);
  Bitmap bitmap_;
  Icon icon_;
  HCURSOR cursor_ = nullptr;
  bool inside_ = false;
};

}  // namespace winui
