// An image that shows a second picture while the mouse pointer is over it (the link pictures of the
// list window and the about box). Both pictures are bitmaps.
#pragma once
#include "image.h"

class TRolloverImage : public winui::Image {
 public:
  TRolloverImage(const winui::Window& parent, int left, int top, int width, int height);

  // The picture shown while the pointer is over the control. Setting it copies the bitmap and repaints;
  // what shows while the pointer is over the control changes at its next entry.
  const winui::Bitmap& OverBitmap() const { return OverBitmap_; }
  void SetOverBitmap(const winui::Bitmap& bitmap);
  bool ShowingOver() const { return over_; }

  // Entering while the over-picture already shows, or leaving while the normal one shows, changes
  // nothing: the saved normal picture is never overwritten.
  void MouseEntered() override;
  void MouseLeft() override;

 private:
  winui::Bitmap OverBitmap_;
  winui::Bitmap SavedBitmap_;
  bool over_ = false;
};
