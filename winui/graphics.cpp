/*
 * Wraps icon and bitmap handles in objects that each own and free one handle. Copying duplicates
 * the picture with CopyIcon or CopyImage, so the source and the copy free different handles, while
 * moving hands the handle over and leaves the source empty. Replacements go through Assign and
 * disposal through Release, so the old handle is freed before a new one is kept. Loading from the
 * program's resources throws on failure. Size queries and drawing on an empty object answer zero
 * or do nothing.
 */
#include "graphics.h"

#include <utility>

#include "error.h"

namespace winui {

Icon::Icon(const Icon& other) {
  // Only real handles are duplicated; the markers 0 and 1 are copied as plain values because there
  // is no picture behind them.
  if (Usable(other.handle_)) handle_ = CopyIcon(other.handle_);
  else handle_ = other.handle_;
}

Icon& Icon::operator=(const Icon& other) {
  // The duplicate is made before Assign releases the old handle, and the self check keeps an
  // object from replacing its icon with a copy of itself.
  if (this != &other) Assign(Usable(other.handle_) ? CopyIcon(other.handle_) : other.handle_);
  return *this;
}

Icon& Icon::operator=(Icon&& other) noexcept {
  if (this != &other) {
    Release();
    // Release runs first so the handle held before the move is freed, and the source is left null
    // so its destructor frees nothing.
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void Icon::Assign(HICON owned) {
  // Assigning the held handle again must not destroy it, or the object would go on holding a
  // destroyed handle.
  if (owned == handle_) return;
  Release();
  handle_ = owned;
}

void Icon::Release() {
  if (Usable(handle_)) DestroyIcon(handle_);
  handle_ = nullptr;
}

Icon Icon::FromResource(int id, int size) {
  HICON icon = static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, size ? 0 : LR_DEFAULTSIZE));
  if (!icon) throw Error("Cannot load icon resource " + std::to_string(id) + ".");
  return Icon(icon);
}

SIZE Icon::Size() const {
  SIZE size{0, 0};
  ICONINFO info{};
  // GetIconInfo hands back new bitmaps that the caller must delete, which the end of this method
  // does for both of them.
  if (!Usable(handle_) || !GetIconInfo(handle_, &info)) return size;
  BITMAP bits{};
  if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bits, &bits)) {
    size = {bits.bmWidth, bits.bmHeight};
  } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bits, &bits)) {
    // A monochrome icon with a 32 x 64 mask and no colour bitmap gives 32 x 32.
    size = {bits.bmWidth, bits.bmHeight / 2};  // a monochrome icon: mask and picture stacked
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

void Icon::Draw(HDC dc, int left, int top, int width, int height) const {
  if (Usable(handle_)) DrawIconEx(dc, left, top, handle_, width, height, 0, nullptr, DI_NORMAL);
}

Bitmap::Bitmap(const Bitmap& other) {
  if (other.handle_) handle_ = static_cast<HBITMAP>(CopyImage(other.handle_, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other)
    Assign(other.handle_ ? static_cast<HBITMAP>(CopyImage(other.handle_, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                         : nullptr);
  return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void Bitmap::Assign(HBITMAP owned) {
  if (owned == handle_) return;
  Release();
  handle_ = owned;
}

void Bitmap::Release() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

Bitmap Bitmap::Create(int width, int height, COLORREF color) {
  BITMAPINFO info{};
  // A positive height makes a bottom-up DIB section, and 24 bits give 3 bytes per pixel.
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) throw Error("Cannot create a bitmap.");
  // The bitmap must be selected into a memory DC to be painted, and the old object is put back
  // before DeleteDC so the bitmap is not left selected in a deleted DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  return Bitmap(bitmap);
}

Bitmap Bitmap::FromResource(int id) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION));
  if (!bitmap) throw Error("Cannot load bitmap resource " + std::to_string(id) + ".");
  return Bitmap(bitmap);
}

int Bitmap::Width() const {
  BITMAP info{};
  return handle_ && GetObjectA(handle_, sizeof info, &info) ? info.bmWidth : 0;
}

int Bitmap::Height() const {
  BITMAP info{};
  return handle_ && GetObjectA(handle_, sizeof info, &info) ? info.bmHeight : 0;
}

COLORREF Bitmap::Pixel(int x, int y) const {
  if (!handle_) return CLR_INVALID;
  // Selecting the bitmap into a memory DC is how GetPixel reaches its pixels; a point outside the
  // bitmap yields CLR_INVALID, as an empty object does.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle_);
  COLORREF color = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return color;
}

void Bitmap::Draw(HDC dc, int left, int top, int width, int height, bool transparent) const {
  if (!handle_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, handle_);
  // The source rectangle is always the whole bitmap; the target width and height stretch or shrink
  // it.
  int w = Width(), h = Height();
  if (transparent) {
    // Row h - 1 of the memory DC is the bottom-left corner, and every pixel of that colour is
    // skipped.
    TransparentBlt(dc, left, top, width, height, source, 0, 0, w, h, GetPixel(source, 0, h - 1));
  } else {
    // HALFTONE averages source pixels when shrinking instead of dropping whole rows and columns.
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, left, top, width, height, source, 0, 0, w, h, SRCCOPY);
  }
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace winui
