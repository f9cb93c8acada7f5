// The pictures of the list window and the about box, drawn at run time so that they follow the
// system's fonts: the banner across the top, the link bar at the bottom with its link pictures, the
// row pictures of the list and the glyph of the Action button.
#pragma once
#include <functional>
#include <string>

#include "graphics.h"
#include "image_list.h"
#include "rollover_image.h"

namespace artwork {

inline constexpr int BannerHeight = 55;
// The banner's title picture at its left; the tagline takes the rest of the width.
inline constexpr int BannerTitleWidth = 300;
inline constexpr int LinkBarHeight = 27;
// Widths of the link bar's pictures: FAQ, support, updater, home page and the end piece at the right.
inline constexpr int FaqLinkWidth = 32, SupportLinkWidth = 54, UpdateLinkWidth = 54, HomeLinkWidth = 165,
                     EndPieceWidth = 18;
inline constexpr char FaqLinkText[] = "FAQ", SupportLinkText[] = "Support", UpdateLinkText[] = "Update",
                      HomeLinkText[] = "Visit www.sentrel.example";

// A piece of the banner that sits at (left, top) of a banner `bandWidth` wide; pieces fit together.
winui::Bitmap BannerBackground(int width, int height);
// The product's shield and name with a subtitle beneath, for the left of the banner.
winui::Bitmap BannerTitle(int width, int height, int top, const std::string& subtitle);
// A right-aligned line of text, for the right of the banner.
winui::Bitmap BannerTagline(int width, int height, const std::string& text);

winui::Bitmap LinkBarBackground(int width, int height);
// A link picture of the link bar: its text, underlined and brighter while the pointer is over it.
winui::Bitmap LinkPicture(int width, const std::string& text, bool over);

// Gives a link picture its two pictures and its click.
void DressLink(TRolloverImage& link, int width, const std::string& text, std::function<void()> onClick);

// The list's row pictures: a 16 x 16 picture with a clear strip at its right, which keeps the row's
// text off its picture.
inline constexpr int RowPictureWidth = 20, RowPictureHeight = 16;
// Pictures 0 (an eye) and 1 (an information symbol) of the list's own image list of row pictures.
void AddListPictures(winui::ImageList& images);
// Adds an icon of any size as a row picture; returns its index, or -1.
int AddRowPicture(winui::ImageList& images, HICON icon);
// A small arrow that tells a button opens a menu.
winui::Icon MenuArrowGlyph();

}  // namespace artwork
