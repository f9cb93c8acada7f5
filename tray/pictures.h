// Resource numbers of the tray application's pictures (tray.rc).
#pragma once

inline constexpr int IconApplication = 1;  // also the icon of every form
inline constexpr int IconEnabled = 2;      // tray picture for an allowed program
inline constexpr int IconDisabled = 3;     // tray picture for a denied program
inline constexpr int IconModule = 4;       // a program file without an icon of its own
inline constexpr int MenuPictureFirst = 100;  // the ten 16x16 menu pictures, 100 to 109
inline constexpr int MenuPictureCount = 10;

// Places of the menu pictures in the tray window's image list.
enum MenuPicture {
  PictureShield = 0,
  PictureAbout = 1,
  PictureAllowed = 2,
  PictureDenied = 3,
  PictureKeyloggerList = 4,
  PictureDetails = 5,
  PictureDisable = 6,
  PictureCheckMemory = 7,  // also Forget
  PictureBootwise = 8,     // also Enable
  PictureRefresh = 9,
};
