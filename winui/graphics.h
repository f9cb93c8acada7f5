// Owned GDI pictures: icons and bitmaps. Copies are real copies, so each holder frees its own handle.
#pragma once
#include <windows.h>

namespace winui {

class Icon {
 public:
  Icon() = default;
  explicit Icon(HICON owned) { Assign(owned); }
  Icon(const Icon& other);
  Icon& operator=(const Icon& other);
  Icon(Icon&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Icon& operator=(Icon&& other) noexcept;
  ~Icon() { Release(); }

  // Takes ownership of the handle and releases the one held before. The values 0 and 1 (what the
  // system's icon extraction answers for "no icon") are kept as they are but never destroyed, copied
  // or drawn.
  void Assign(HICON owned);
  HICON Handle() const { return handle_; }
  bool Empty() const { return Usable(handle_) == false; }
  static bool Usable(HICON icon) { return reinterpret_cast<ULONG_PTR>(icon) >= 2; }

  // Icon resource `id` of the program at the given size (0: the system's size for icons).
  static Icon FromResource(int id, int size = 0);
  // The icon's own size in pixels (0 x 0 when there is no icon).
  SIZE Size() const;
  void Draw(HDC dc, int left, int top, int width, int height) const;

 private:
  void Release();
  HICON handle_ = nullptr;
};

class Bitmap {
 public:
  Bitmap() = default;
  explicit Bitmap(HBITMAP owned) : handle_(owned) {}
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap() { Release(); }

  // A 24-bit bitmap of the given size filled with `color`.
  static Bitmap Create(int width, int height, COLORREF color);
  // Bitmap resource `id` of the program.
  static Bitmap FromResource(int id);

  void Assign(HBITMAP owned);
  HBITMAP Handle() const { return handle_; }
  bool Empty() const { return handle_ == nullptr; }
  int Width() const;
  int Height() const;
  COLORREF Pixel(int x, int y) const;
  // Draws the whole bitmap into the rectangle; transparent leaves out the colour of the bottom-left pixel.
  void Draw(HDC dc, int left, int top, int width, int height, bool transparent = false) const;

 private:
  void Release();
  HBITMAP handle_ = nullptr;
};

}  // namespace winui
