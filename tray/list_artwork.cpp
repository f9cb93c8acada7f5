/*
 * Draws the window artwork with GDI at run time. Every picture goes through Drawn, which paints on
 * a memory DC over a magenta bitmap; magenta is also the colour handed to AddBitmap for the eye
 * and the arrow. The banner and link-bar pictures share VerticalGradient, whose band offset lets
 * separate pieces continue one gradient. They also share Text, which deletes the font it is given.
 * Row pictures are 16 x 16 icons padded to 20 wide.
 */
#include "list_artwork.h"

#include <windows.h>

#include <functional>
#include <vector>

#include "list_colours.h"

namespace artwork {
namespace {

constexpr COLORREF kBannerTop = RGB(255, 255, 255), kBannerBottom = RGB(218, 230, 246);
constexpr COLORREF kBarTop = RGB(246, 247, 250), kBarBottom = RGB(222, 226, 234);
constexpr COLORREF kTitle = RGB(20, 45, 100), kSubtitle = RGB(90, 100, 120);
constexpr COLORREF kLink = RGB(0, 70, 180), kLinkOver = RGB(252, 83, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A bitmap drawn by `paint` on a memory device context.
winui::Bitmap Drawn(int width, int height, const std::function<void(HDC, const RECT&)>& paint) {
  winui::Bitmap bitmap = winui::Bitmap::Create(width, height, kMagenta);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap.Handle());
  RECT r{0, 0, width, height};
  paint(dc, r);
  // The bitmap is taken out of the DC before the DC goes, so the returned bitmap is no longer
  // selected anywhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A top-to-bottom gradient whose colours are those of rows `top` to `top + height` of a band `bandHeight` high.
void VerticalGradient(HDC dc, const RECT& r, int top, int bandHeight, COLORREF from, COLORREF to) {
  // Interpolates one 8-bit channel (shift 0 red, 8 green, 16 blue) at band row y, clamped to the
  // band, and scales it to the 16-bit range of TRIVERTEX. Example: from 255 to 218 over 55 rows,
  // row 27 gives 255 - 999 / 55 = 237, stored as 60672.
  auto mix = [&](int y, int shift) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    int clamped = y < 0 ? 0 : (y > bandHeight ? bandHeight : y);
    return static_cast<COLOR16>((a + (b - a) * clamped / bandHeight) << 8);
  };
  // The top edge takes band row `top` and the bottom edge band row `top + r.bottom`, so a piece
  // that starts lower in the band starts further along the gradient.
  TRIVERTEX v[2] = {{r.left, r.top, mix(top, 0), mix(top, 8), mix(top, 16), 0},
                    {r.right, r.bottom, mix(top + r.bottom, 0), mix(top + r.bottom, 8), mix(top + r.bottom, 16), 0}};
  GRADIENT_RECT rect{0, 1};
  GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_V);
}

HFONT MakeFont(int pixelHeight, int weight, bool underline = false, bool italic = false) {
  return CreateFontA(-pixelHeight, 0, 0, 0, weight, italic, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Tahoma");
}

// Takes ownership of the font and deletes it at the end, so each caller passes a freshly made one.
void Text(HDC dc, RECT r, const std::string& text, HFONT font, COLORREF colour, UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  // A slanted last letter reaches past its advance: right-aligned text moves left by that much, and
  // nothing is clipped at the rectangle.
  ABC last{};
  // Example: a last letter with an abcC of -2 pulls the right edge 2 pixels left.
  if ((format & DT_RIGHT) && !text.empty() &&
      GetCharABCWidthsA(dc, static_cast<unsigned char>(text.back()), static_cast<unsigned char>(text.back()), &last) &&
      last.abcC < 0)
    r.right += last.abcC;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(dc, old);
  DeleteObject(font);
}

void Shield(HDC dc, int left, int top) {
  POINT outline[] = {{left + 13, top},      {left + 26, top + 5}, {left + 25, top + 18},
                     {left + 13, top + 30}, {left + 1, top + 18}, {left, top + 5}};
  HBRUSH fill = CreateSolidBrush(RGB(36, 96, 190));
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(20, 45, 100));
  HGDIOBJ oldBrush = SelectObject(dc, fill), oldPen = SelectObject(dc, pen);
  Polygon(dc, outline, 6);
  // A key hole: the keyboard the shield guards.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  SelectObject(dc, white);
  // With no pen, the keyhole's circle and stem merge into one white shape with no outline.
  SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, left + 9, top + 7, left + 18, top + 16);
  POINT stem[] = {{left + 11, top + 14}, {left + 16, top + 14}, {left + 17, top + 23}, {left + 10, top + 23}};
  Polygon(dc, stem, 4);
  // The old objects go back in before the new ones are deleted, since a GDI object still selected
  // into a DC must not be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(white);
  DeleteObject(fill);
  DeleteObject(pen);
}

void BannerFill(HDC dc, const RECT& r, int top) {
  VerticalGradient(dc, r, top, BannerHeight, kBannerTop, kBannerBottom);
  // The etched line that closes the banner.
  int bottomLine = BannerHeight - 1 - top;
  if (bottomLine < r.bottom) {
    RECT line{r.left, bottomLine, r.right, bottomLine + 1};
    HBRUSH brush = CreateSolidBrush(RGB(160, 175, 200));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
}

}  // namespace

winui::Bitmap BannerBackground(int width, int height) {
  return Drawn(width, height, [](HDC dc, const RECT& r) { BannerFill(dc, r, 0); });
}

winui::Bitmap BannerTitle(int width, int height, int top, const std::string& subtitle) {
  return Drawn(width, height, [&](HDC dc, const RECT& r) {
    BannerFill(dc, r, top);
    const int y = -top;  // the banner's first row inside this picture
    // Example: with top 10 the shield starts at row 2 of the picture, which is row 12 of the band.
    Shield(dc, 14, y + 12);
    Text(dc, RECT{52, y + 6, r.right, y + 30}, "Sentrel", MakeFont(22, FW_BOLD), kTitle, DT_LEFT | DT_VCENTER);
    Text(dc, RECT{53, y + 31, r.right, y + 48}, subtitle, MakeFont(12, FW_NORMAL), kSubtitle, DT_LEFT | DT_VCENTER);
  });
}

winui::Bitmap BannerTagline(int width, int height, const std::string& text) {
  return Drawn(width, height, [&](HDC dc, const RECT& r) {
    BannerFill(dc, r, 0);
    // The text stops 16 pixels short of the right edge and is centred in the band minus its bottom
    // 4 rows.
    Text(dc, RECT{0, 0, r.right - 16, BannerHeight - 4}, text, MakeFont(12, FW_NORMAL, false, true), kSubtitle,
         DT_RIGHT | DT_VCENTER);
  });
}

winui::Bitmap LinkBarBackground(int width, int height) {
  return Drawn(width, height, [](HDC dc, const RECT& r) {
    VerticalGradient(dc, r, 0, LinkBarHeight, kBarTop, kBarBottom);
    RECT line{r.left, 0, r.right, 1};
    HBRUSH brush = CreateSolidBrush(RGB(190, 196, 208));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  });
}

winui::Bitmap LinkPicture(int width, const std::string& text, bool over) {
  return Drawn(width, LinkBarHeight, [&](HDC dc, const RECT& r) {
    VerticalGradient(dc, r, 0, LinkBarHeight, kBarTop, kBarBottom);
    // The one-pixel top line matches LinkBarBackground, so a link picture blends with the bar it
    // sits on; the text starts under it at row 1.
    RECT line{r.left, 0, r.right, 1};
    HBRUSH brush = CreateSolidBrush(RGB(190, 196, 208));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
    Text(dc, RECT{0, 1, r.right, r.bottom}, text, MakeFont(11, FW_NORMAL, over), over ? kLinkOver : kLink,
         DT_CENTER | DT_VCENTER);
  });
}

void DressLink(TRolloverImage& link, int width, const std::string& text, std::function<void()> onClick) {
  link.SetBitmap(LinkPicture(width, text, false));
  link.SetOverBitmap(LinkPicture(width, text, true));
  link.OnClick = std::move(onClick);
}

int AddRowPicture(winui::ImageList& images, HICON icon) {
  // The icon passed in is only read and copied, never destroyed, so a shared icon such as one
  // loaded with LR_SHARED may be passed.
  if (!winui::Icon::Usable(icon)) return -1;
  // The picture at row size first, then widened by a clear strip: colour pixels (with their alpha) and
  // the mask are copied into the left of a wider picture whose strip is transparent.
  constexpr int kSide = RowPictureHeight;
  winui::Icon small(static_cast<HICON>(CopyImage(icon, IMAGE_ICON, kSide, kSide, 0)));
  ICONINFO info{};
  // GetIconInfo hands out its own copies of the icon's bitmaps, and this function deletes them at
  // the end.
  if (small.Empty() || !GetIconInfo(small.Handle(), &info)) return -1;
  int index = -1;
  // A monochrome icon has no colour bitmap and gives -1.
  if (info.hbmColor) {
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), RowPictureWidth, -kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pixels = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HBITMAP mask = CreateBitmap(RowPictureWidth, kSide, 1, 1, nullptr);
    HDC screen = GetDC(nullptr);
    BITMAPINFO source = format;
    // The source has the same 32-bit top-down format but is 16 wide, so GetDIBits fills `row` 16
    // pixels per line, and all 16 lines must arrive.
    source.bmiHeader.biWidth = kSide;
    std::vector<DWORD> row(static_cast<size_t>(kSide) * kSide);
    if (colour && mask && GetDIBits(screen, info.hbmColor, 0, kSide, row.data(), &source, DIB_RGB_COLORS) == kSide) {
      auto* target = static_cast<DWORD*>(pixels);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) target[y * RowPictureWidth + x] = row[static_cast<size_t>(y * kSide + x)];
      HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
      HGDIOBJ oldFrom = SelectObject(from, info.hbmMask), oldTo = SelectObject(to, mask);
      PatBlt(to, 0, 0, RowPictureWidth, kSide, WHITENESS);  // white: transparent
      BitBlt(to, 0, 0, kSide, kSide, from, 0, 0, SRCCOPY);
      SelectObject(from, oldFrom);
      SelectObject(to, oldTo);
      DeleteDC(from);
      DeleteDC(to);
      // The new icon is built from the padded mask and colour bitmaps. The system copies both
      // bitmaps into it, so they can be deleted below.
      ICONINFO wide{TRUE, 0, 0, mask, colour};
      winui::Icon padded(CreateIconIndirect(&wide));
      index = images.AddIcon(padded.Handle());
    }
    ReleaseDC(nullptr, screen);
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return index;
}

void AddListPictures(winui::ImageList& images) {
  winui::Bitmap eye = Drawn(RowPictureWidth, RowPictureHeight, [](HDC dc, const RECT&) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(40, 40, 60));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH iris = CreateSolidBrush(RGB(36, 96, 190));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, white);
    // Draws a white ellipse 16 wide across rows 3 to 12, with a blue iris and a black pupil
    // centred in it; the pen outlines all three.
    Ellipse(dc, 0, 3, 16, 13);
    SelectObject(dc, iris);
    Ellipse(dc, 4, 4, 12, 12);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 6, 6, 10, 10);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(white);
    DeleteObject(iris);
  });
  images.AddBitmap(eye.Handle(), kMagenta);
  HICON information = static_cast<HICON>(LoadImageA(nullptr, IDI_INFORMATION, IMAGE_ICON, 16, 16, LR_SHARED));
  // When the information icon cannot be added, a second eye takes its place, so the picture at
  // index 1 is the eye rather than missing.
  if (AddRowPicture(images, information) < 0) images.AddBitmap(eye.Handle(), kMagenta);
}

winui::Icon MenuArrowGlyph() {
  winui::Bitmap arrow = Drawn(16, 16, [](HDC dc, const RECT&) {
    HBRUSH brush = CreateSolidBrush(RGB(20, 45, 100));
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    POINT triangle[] = {{3, 6}, {14, 6}, {8, 12}};
    Polygon(dc, triangle, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
  });
  // A temporary 16 x 16 image list turns the magenta-backed arrow into a masked icon; a failed add
  // gives an empty Icon.
  winui::ImageList glyphs(16, 16);
  int index = glyphs.AddBitmap(arrow.Handle(), kMagenta);
  return winui::Icon(index < 0 ? nullptr : glyphs.MakeIcon(index));
}

}  // namespace artwork
