// The about box: the product's banner, its web and mail addresses as links, its read-me file and the
// link bar with the home page, the support and FAQ pages and the updater. Shown modally from the tray menu.
#pragma once
#include <string>

#include "about_link_label.h"
#include "controls.h"
#include "form.h"
#include "image.h"
#include "rollover_image.h"

class TAboutBox : public winui::Form {
 public:
  // Creating the box reads the read-me file and makes the box topmost.
  TAboutBox();

  void FormCreate();
  void OpenURL(const std::string& address);

  void websiteRolloverClick();
  void SupportRolloverClick();
  void helpRolloverClick();
  void UpdateRolloverClick();
  void emailValueClick();

  winui::Image Image1;
  winui::Image Image3;
  winui::Image Image2;
  winui::Label websiteLabel;
  LinkLabel websiteValue;
  winui::Label emailLabel;
  LinkLabel emailValue;
  winui::Memo readmeMemo;
  winui::Panel panelDown;
  winui::Image Image10;
  TRolloverImage helpRollover;
  TRolloverImage SupportRollover;
  TRolloverImage UpdateRollover;
  TRolloverImage websiteRollover;
  winui::Image Image9;
};

// The folder of the running program, ending in a backslash.
std::string ProgramFolder();
