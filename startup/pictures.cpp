/*
 * Paints the program's small icons at run time. Each picture is drawn with GDI shapes onto a
 * 32-bit canvas four times the requested size, over a key colour that marks undrawn samples. Every
 * 4 x 4 block is then averaged into one pixel of a premultiplied-alpha bitmap, and that bitmap
 * becomes an icon. Draw holds each picture's shape list in a fixed 64-unit space. PaintPicture
 * scales that space onto the canvas, averages the blocks, optionally greys the result, and builds
 * the icon. AddFormPictures fills an image list with the first seven pictures.
 */
#include "pictures.h"

#include <cmath>
#include <vector>

namespace bootwise {

namespace {

// With size 16 the canvas is 64 x 64, so each final pixel averages 16 samples and its alpha moves
// in steps of 255 / 16.
constexpr int kScale = 4;                       // drawn this much larger, then averaged down
// Shapes filled with this colour count as undrawn, so they punch transparent holes, as the gear's
// centre does.
constexpr COLORREF kKey = RGB(255, 0, 255);     // nothing drawn here

// GDI objects selected into the drawing context for one shape.
class Paint {
 public:
  Paint(HDC dc, COLORREF fill, COLORREF line, int width) : dc_(dc) {
    brush_ = CreateSolidBrush(fill);
    pen_ = CreatePen(PS_SOLID, width, line);
    oldBrush_ = SelectObject(dc, brush_);
    oldPen_ = SelectObject(dc, pen_);
  }
  // The old brush and pen go back before the new ones are deleted, since GDI objects still
  // selected into a context should not be deleted; each helper below scopes one Paint to one
  // shape.
  ~Paint() {
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(brush_);
    DeleteObject(pen_);
  }

 private:
  HDC dc_;
  HBRUSH brush_;
  HPEN pen_;
  HGDIOBJ oldBrush_, oldPen_;
};

void Circle(HDC dc, int l, int t, int r, int b, COLORREF fill, COLORREF line, int w) {
  Paint p(dc, fill, line, w);
  Ellipse(dc, l, t, r, b);
}
void Box(HDC dc, int l, int t, int r, int b, COLORREF fill, COLORREF line, int w) {
  Paint p(dc, fill, line, w);
  Rectangle(dc, l, t, r, b);
}
// Shape closes and fills the outline with the current brush, while Line selects only a pen and
// leaves the context's brush as it is.
void Shape(HDC dc, std::vector<POINT> points, COLORREF fill, COLORREF line, int w) {
  Paint p(dc, fill, line, w);
  Polygon(dc, points.data(), static_cast<int>(points.size()));
}
void Line(HDC dc, std::vector<POINT> points, COLORREF color, int w) {
  HPEN pen = CreatePen(PS_SOLID, w, color);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points.data(), static_cast<int>(points.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws on a 64 x 64 canvas (the unit is a quarter pixel of the final 16 x 16 picture).
void Draw(HDC dc, Picture picture) {
  const COLORREF dark = RGB(40, 40, 40);
  // Shapes are painted in order, each over the last, so later boxes whose fill and line share one
  // colour cover strokes left by earlier shapes.
  switch (picture) {
    case Picture::ProgramWindow:
      Box(dc, 4, 8, 60, 56, RGB(255, 255, 255), RGB(40, 60, 110), 4);
      Box(dc, 4, 8, 60, 20, RGB(50, 90, 180), RGB(40, 60, 110), 4);
      Line(dc, {{10, 46}, {20, 46}, {26, 30}, {34, 50}, {40, 36}, {54, 36}}, RGB(0, 160, 40), 5);
      break;
    case Picture::Information:
      Circle(dc, 4, 4, 60, 60, RGB(30, 90, 210), RGB(20, 60, 150), 4);
      Box(dc, 28, 14, 36, 40, RGB(255, 255, 255), RGB(255, 255, 255), 1);
      Box(dc, 28, 45, 36, 52, RGB(255, 255, 255), RGB(255, 255, 255), 1);
      break;
    case Picture::RemoveCross:
      Circle(dc, 4, 4, 60, 60, RGB(210, 30, 30), RGB(150, 20, 20), 4);
      Line(dc, {{21, 21}, {43, 43}}, RGB(255, 255, 255), 8);
      Line(dc, {{43, 21}, {21, 43}}, RGB(255, 255, 255), 8);
      break;
    case Picture::PuzzlePiece: {
      const COLORREF yellow = RGB(250, 205, 40), edge = RGB(150, 110, 0);
      Box(dc, 6, 18, 46, 58, yellow, edge, 4);
      Circle(dc, 18, 4, 34, 22, yellow, edge, 4);   // knob on top
      Circle(dc, 42, 30, 60, 46, yellow, edge, 4);  // knob on the right
      Box(dc, 8, 20, 44, 56, yellow, yellow, 1);    // hide the knobs' inner edges
      // These two small boxes cover the seams where the top knob and the right knob meet the body.
      Box(dc, 21, 14, 31, 22, yellow, yellow, 1);
      Box(dc, 40, 33, 48, 43, yellow, yellow, 1);
      break;
    }
    case Picture::OpenDoor:
      Box(dc, 10, 4, 50, 60, RGB(90, 60, 30), RGB(60, 40, 20), 4);     // frame
      Box(dc, 16, 10, 44, 60, RGB(30, 30, 40), RGB(30, 30, 40), 1);    // the dark opening
      Shape(dc, {{16, 10}, {34, 16}, {34, 62}, {16, 58}}, RGB(190, 130, 70), RGB(110, 70, 30), 3);
      Circle(dc, 27, 34, 32, 40, RGB(250, 210, 60), RGB(250, 210, 60), 1);
      break;
    case Picture::Machine:
      Box(dc, 4, 24, 48, 58, RGB(170, 170, 175), RGB(80, 80, 85), 4);
      Box(dc, 10, 32, 40, 38, RGB(90, 90, 95), RGB(90, 90, 95), 1);
      Box(dc, 10, 44, 26, 50, RGB(60, 200, 60), RGB(40, 120, 40), 2);
      Line(dc, {{54, 58}, {54, 6}}, dark, 4);
      Shape(dc, {{54, 6}, {62, 14}, {54, 22}}, RGB(250, 210, 30), RGB(170, 130, 0), 2);
      break;
    case Picture::Gear: {
      std::vector<POINT> teeth;
      // 32 points a sixteenth of a half turn apart close the circle; the radius flips every two
      // points (i = 0,1 at 29, i = 2,3 at 22), giving eight teeth two points wide.
      for (int i = 0; i < 32; ++i) {
        double angle = i * 3.14159265 / 16;
        int radius = (i / 2) % 2 ? 22 : 29;
        teeth.push_back({32 + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                         32 + static_cast<LONG>(std::lround(radius * std::sin(angle)))});
      }
      Shape(dc, teeth, RGB(40, 100, 210), RGB(20, 60, 150), 3);
      // The centre disc is filled with the key colour, so after averaging it turns transparent.
      Circle(dc, 23, 23, 41, 41, kKey, RGB(20, 60, 150), 3);
      break;
    }
    case Picture::Start:
      Shape(dc, {{14, 6}, {56, 32}, {14, 58}}, RGB(40, 170, 60), RGB(20, 110, 40), 4);
      break;
    case Picture::Stop:
      Box(dc, 10, 10, 54, 54, RGB(210, 40, 40), RGB(140, 20, 20), 4);
      break;
    case Picture::Restart: {
      std::vector<POINT> arc;
      for (int i = 0; i <= 24; ++i) {
        // 25 points from -0.6 rad across 4.9 rad, about 280 degrees, leaving the gap at the top
        // right.
        double angle = -0.6 + i * 4.9 / 24;
        arc.push_back({32 + static_cast<LONG>(std::lround(22 * std::cos(angle))),
                       32 + static_cast<LONG>(std::lround(22 * std::sin(angle)))});
      }
      Line(dc, arc, RGB(30, 90, 210), 8);
      // The arrow head sits at the arc's first point; at angle -0.6 that point is (50, 20), so the
      // triangle is (38, 22), (62, 22), (52, 6).
      POINT end = arc.front();
      Shape(dc, {{end.x - 12, end.y + 2}, {end.x + 12, end.y + 2}, {end.x + 2, end.y - 14}}, RGB(30, 90, 210),
            RGB(30, 90, 210), 1);
      break;
    }
  }
}

}  // namespace

winui::Icon PaintPicture(Picture picture, int size, bool greyed) {
  const int big = size * kScale;
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row y starts at y * big in the bits; 32 bits per
  // pixel gives one DWORD per sample.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), big, -big, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  {
    // Drawn before the transform, in device pixels, and one pixel past every edge so the key
    // colour covers the whole canvas.
    Box(dc, -1, -1, big + 1, big + 1, kKey, kKey, 1);
    // Scaling by size / 16 maps Draw's 64 units onto big = 4 * size pixels; GM_ADVANCED must be
    // set before SetWorldTransform is accepted.
    XFORM zoom{static_cast<float>(size) / 16, 0, 0, static_cast<float>(size) / 16, 0, 0};
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &zoom);
    Draw(dc, picture);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  }
  // GDI may batch drawing, so the flush comes before the CPU reads the DIB bits.
  GdiFlush();

  // Average each kScale x kScale block: the share of drawn samples becomes the alpha (premultiplied).
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  void* smallBits = nullptr;
  HBITMAP color = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &smallBits, nullptr, 0);
  const auto* source = static_cast<const DWORD*>(bits);
  auto* target = static_cast<DWORD*>(smallBits);
  const DWORD key = 0x00FF00FF;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int sy = 0; sy < kScale; ++sy)
        for (int sx = 0; sx < kScale; ++sx) {
          // Red sits in bits 16 to 23; the top byte is masked off so it cannot make a sample miss
          // the key.
          DWORD p = source[(y * kScale + sy) * big + x * kScale + sx] & 0xFFFFFF;
          if (p == key) continue;
          r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++n;
        }
      const unsigned total = kScale * kScale;
      // Channels are divided by all 16 samples, not by n, so colour comes out premultiplied: 8
      // white samples give alpha 127 and r = g = b = 2040 / 16 = 127.
      unsigned alpha = n * 255 / total;
      r /= total, g /= total, b /= total;
      if (greyed) {  // light grey at half strength (premultiplied, so every channel scales with alpha)
        unsigned grey = (r * 30 + g * 59 + b * 11) / 100;
        // Example: an opaque pixel with r = g = b = 40 and alpha 255 gets grey 40, then (40 + 510)
        // / 3 = 183, then alpha 127 and channels 91.
        grey = (grey + 2 * alpha) / 3;
        alpha /= 2, r = g = b = grey / 2;
      }
      // A block with no drawn sample becomes zero, fully transparent.
      target[y * size + x] = n ? (alpha << 24) | (r << 16) | (g << 8) | b : 0;
    }
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);

  // Monochrome rows are padded to 16 bits, so each row takes ((size + 15) / 16) * 2 bytes, two
  // bytes for size 16.
  std::vector<BYTE> clear(((size + 15) / 16) * 2 * size, 0);  // the alpha channel alone decides
  HBITMAP mask = CreateBitmap(size, size, 1, 1, clear.data());
  ICONINFO icon{TRUE, 0, 0, mask, color};
  // CreateIconIndirect copies both bitmaps, which is why they are deleted right after.
  winui::Icon result(CreateIconIndirect(&icon));
  DeleteObject(mask);
  DeleteObject(color);
  return result;
}

void AddFormPictures(winui::ImageList& images) {
  // The list order sets the image indexes 0 to 6, matching the first seven enum values.
  for (Picture picture : {Picture::ProgramWindow, Picture::Information, Picture::RemoveCross, Picture::PuzzlePiece,
                          Picture::OpenDoor, Picture::Machine, Picture::Gear})
    images.AddIcon(PaintPicture(picture).Handle());
}

}  // namespace bootwise
