// Colours of the list window and its details pane (0x00BBGGRR, the system's COLORREF order).
#pragma once

inline constexpr long ColourBlack = 0x000000;
inline constexpr long ColourRed = 0x0000FF;
inline constexpr long ColourDarkRed = 0x3232C8;  // red 200, green 50, blue 50
inline constexpr long ColourNavy = 0x800000;
inline constexpr long ColourBlue = 0xFF0000;
inline constexpr long ColourGray = 0x808080;
inline constexpr long ColourSilver = 0xC0C0C0;
// The link colour of the about box: red 252, green 83, blue 0.
inline constexpr long ColourLink = 0x0053FC;
