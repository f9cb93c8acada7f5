// A list of same-sized pictures for list views, menus and buttons.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace winui {

class ImageList {
 public:
  explicit ImageList(int width = 16, int height = 16);
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;
  ~ImageList();

  HIMAGELIST Handle() const { return handle_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return ImageList_GetImageCount(handle_); }

  // Each returns the new picture's index, or -1. The picture is copied; the caller keeps its handle.
  int AddIcon(HICON icon);
  // `transparent` is the colour left out when drawing; a strip of several pictures adds them all.
  int AddBitmap(HBITMAP bitmap, COLORREF transparent);
  void Clear() { ImageList_RemoveAll(handle_); }

  void Draw(HDC dc, int index, int left, int top, bool enabled = true) const;
  // A new icon of the picture; the caller destroys it.
  HICON MakeIcon(int index) const { return ImageList_GetIcon(handle_, index, ILD_TRANSPARENT); }

 private:
  HIMAGELIST handle_;
  int width_, height_;
};

}  // namespace winui
