/*
 * Owns a comctl image list of fixed picture size, destroyed with the object, and draws its
 * pictures either normally or greyed.
 */
#include "image_list.h"

#include "error.h"

namespace winui {

ImageList::ImageList(int width, int height)
    : handle_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 8, 8)), width_(width), height_(height) {
  if (!handle_) throw Error("Cannot create an image list.");
}

ImageList::~ImageList() { ImageList_Destroy(handle_); }

int ImageList::AddIcon(HICON icon) {
  // Handles 0 and 1 are the same no-icon markers that Icon refuses to use, and are answered with
  // -1.
  return reinterpret_cast<ULONG_PTR>(icon) >= 2 ? ImageList_AddIcon(handle_, icon) : -1;
}

int ImageList::AddBitmap(HBITMAP bitmap, COLORREF transparent) {
  return ImageList_AddMasked(handle_, bitmap, transparent);
}

void ImageList::Draw(HDC dc, int index, int left, int top, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  if (enabled) {
    ImageList_Draw(handle_, index, dc, left, top, ILD_TRANSPARENT);
    return;
  }
  // A disabled picture goes through a temporary icon so DrawState can draw it greyed; the icon is
  // destroyed right after.
  HICON icon = MakeIcon(index);
  DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, left, top, width_, height_,
             DST_ICON | DSS_DISABLED);
  DestroyIcon(icon);
}

}  // namespace winui
