/*
 * A custom control that paints a bitmap or an icon over its parent's static-control background and
 * reports the mouse entering, leaving and releasing the left button. Setting a picture copies it,
 * empties the other kind and calls PictureChanged, which may resize the control and then repaints.
 * Paint asks PictureSize whether to use the client size or the picture's own size.
 */
#include "image.h"

namespace winui {

Image::Image(const Window& parent, int left, int top, int width, int height)
    // Pictures may lie on a picture (a band's pieces on its background): the background leaves them alone.
    : Control(parent, RegisterControlClass("WinuiImage", nullptr), "", WS_CLIPCHILDREN, 0, left, top, width, height) {}

void Image::SetBitmap(const Bitmap& bitmap) {
  bitmap_ = bitmap;
  // At most one of bitmap_ and icon_ holds a picture; Paint checks the bitmap first.
  icon_.Assign(nullptr);
  PictureChanged();
}

void Image::SetIcon(const Icon& icon) {
  icon_ = icon;
  bitmap_.Assign(nullptr);
  PictureChanged();
}

void Image::Clear() {
  icon_.Assign(nullptr);
  bitmap_.Assign(nullptr);
  PictureChanged();
}

void Image::PictureChanged() {
  // Clear leaves the control's size alone, because there is no picture to measure.
  if (AutoSize && (!bitmap_.Empty() || !icon_.Empty())) {
    const SIZE own = bitmap_.Empty() ? icon_.Size() : SIZE{bitmap_.Width(), bitmap_.Height()};
    SetSize(own.cx, own.cy);
  }
  Invalidate();
}

SIZE Image::PictureSize() const {
  if (bitmap_.Empty() && icon_.Empty()) return {0, 0};
  if (Stretch) return {ClientWidth(), ClientHeight()};
  return bitmap_.Empty() ? icon_.Size() : SIZE{bitmap_.Width(), bitmap_.Height()};
}

void Image::Paint(HDC dc) {
  RECT r{};
  GetClientRect(handle_, &r);
  // The parent's background, as it gives it to its static controls.
  auto background = reinterpret_cast<HBRUSH>(
      SendMessageA(GetParent(handle_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(handle_)));
  // COLOR_BTNFACE fills the control when the parent answers with no brush.
  FillRect(dc, &r, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  const SIZE size = PictureSize();
  if (!bitmap_.Empty()) {
    bitmap_.Draw(dc, 0, 0, size.cx, size.cy, Transparent);
  } else if (!icon_.Empty()) {
    icon_.Draw(dc, 0, 0, size.cx, size.cy);
  }
}

LRESULT Image::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      Paint(dc);
      EndPaint(handle_, &ps);
      return 0;
    }
    // Paint fills the whole client area itself, so skipping the erase avoids a flash of another
    // background.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (cursor_) {
        ::SetCursor(cursor_);
        // Returning TRUE stops default processing from setting a different cursor over this one.
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (!inside_) {
        inside_ = true;
        // TME_LEAVE asks for a single WM_MOUSELEAVE; inside_ goes false on it, so the next move
        // arms tracking again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
        TrackMouseEvent(&track);
        MouseEntered();
      }
      return 0;
    case WM_MOUSELEAVE:
      if (inside_) {
        inside_ = false;
        MouseLeft();
      }
      return 0;
    case WM_LBUTTONUP:
      // A release of the left button over the control counts as a click.
      if (OnClick) OnClick();
      return 0;
    default:
      break;
  }
  return Control::ControlProc(msg, wParam, lParam);
}

}  // namespace winui
