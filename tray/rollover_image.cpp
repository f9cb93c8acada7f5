/*
 * Swaps the shown bitmap for OverBitmap_ on pointer entry and puts the saved one back on exit,
 * with over_ tracking which is showing.
 */
#include "rollover_image.h"

TRolloverImage::TRolloverImage(const winui::Window& parent, int left, int top, int width, int height)
    : Image(parent, left, top, width, height) {
  AutoSize = true;
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
}

void TRolloverImage::SetOverBitmap(const winui::Bitmap& bitmap) {
  OverBitmap_ = bitmap;
  Invalidate();
}

void TRolloverImage::MouseEntered() {
  if (!over_) {
    // The picture shown at entry is what comes back on leaving, so any bitmap set by other code
    // while the pointer is over the control is replaced then.
    SavedBitmap_ = PictureBitmap();
    SetBitmap(OverBitmap_);
    over_ = true;
  }
  Image::MouseEntered();
}

void TRolloverImage::MouseLeft() {
  if (over_) {
    SetBitmap(SavedBitmap_);
    over_ = false;
  }
  Image::MouseLeft();
}
