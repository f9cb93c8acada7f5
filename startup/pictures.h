// The startup manager's own pictures, drawn at run time: smooth 16 x 16 icons with an alpha channel.
#pragma once
#include "graphics.h"
#include "image_list.h"

namespace bootwise {

enum class Picture {
  ProgramWindow,  // default row
  Information,    // Detail Information
  RemoveCross,    // Remove, Disabled
  PuzzlePiece,    // service, Microsoft service
  OpenDoor,       // Manual
  Machine,        // Automatic
  Gear,           // non-Microsoft service
  Start,          // service button pictures
  Stop,
  Restart,
};

// `greyed`: the faded grey form that a disabled button shows.
winui::Icon PaintPicture(Picture picture, int size = 16, bool greyed = false);

// The seven pictures that every list and menu of the main window indexes (0 to 6, in the order above).
void AddFormPictures(winui::ImageList& images);

}  // namespace bootwise
