/*
 * Builds the about box, a fixed-size window under the user-window owner. It holds a drawn banner,
 * labels for the website and the support mail, the readme from the program's folder in a
 * borderless memo, and a bottom bar of rollover links. Each link and clickable label sends a shell
 * open request for a web page, a mailto address, or an updater that may sit one folder above the
 * program. The constructor lays out every control from the size constants, then FormCreate loads
 * the readme and makes the box topmost.
 */
#include "about_box.h"

#include <fstream>
#include <vector>

#include "application.h"
#include "forms.h"
#include "link_addresses.h"
#include "list_artwork.h"
#include "list_controls.h"
#include "list_shell_requests.h"

namespace {

// The client area is 574 by 483; the link bar fills its bottom, and the memo runs from y 112 to 6
// pixels above the bar.
constexpr int kClientWidth = 574, kClientHeight = 483;
constexpr int kBarTop = kClientHeight - artwork::LinkBarHeight;
constexpr int kMemoTop = 112;
constexpr char kReadmeFile[] = "readme.txt";
constexpr char kUpdaterFile[] = "HalvornUpdater.exe";

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Folders do not count as files.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // Binary mode keeps carriage returns, which are stripped by hand so that CRLF and LF files give
  // the same lines; a file that cannot be opened gives no lines.
  std::ifstream file(path, std::ios::binary);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// Gives the executable's folder with a trailing backslash. GetModuleFileNameA returns the full
// buffer size when the path was cut, so the buffer doubles from MAX_PATH until the length is
// smaller.
std::string ProgramFolder() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      std::string folder(path.data(), length);
      // Erases everything after the last backslash; C:\App\tray.exe gives C:\App\.
      return folder.erase(folder.find_last_of('\\') + 1);
    }
    path.resize(path.size() * 2);
  }
}

TAboutBox::TAboutBox()
    : Form("TAboutBox", "", kClientWidth, kClientHeight, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
           UserWindowOwner()),
      Image1(*this, 0, 0, kClientWidth, artwork::BannerHeight),
      Image3(*this, 0, 0, 348, artwork::BannerHeight),
      Image2(*this, kClientWidth - 306, 0, 306, artwork::BannerHeight),
      websiteLabel(*this, "Main website:", 12, 67, 90, 16),
      websiteValue(*this, HomePageAddress, 108, 67, 360, 16),
      emailLabel(*this, "Support email:", 12, 88, 90, 16),
      emailValue(*this, SupportMailAddress, 108, 88, 360, 16),
      readmeMemo(*this, 5, kMemoTop, kClientWidth - 10, kBarTop - kMemoTop - 6),
      panelDown(*this, 0, kBarTop, kClientWidth, artwork::LinkBarHeight),
      Image10(panelDown, -2, 0, kClientWidth + 10, artwork::LinkBarHeight),
      helpRollover(panelDown, 0, 0, artwork::FaqLinkWidth, artwork::LinkBarHeight),
      SupportRollover(panelDown, artwork::FaqLinkWidth, 0, artwork::SupportLinkWidth, artwork::LinkBarHeight),
      UpdateRollover(panelDown, artwork::FaqLinkWidth + artwork::SupportLinkWidth, 0, artwork::UpdateLinkWidth,
                     artwork::LinkBarHeight),
      websiteRollover(panelDown, kClientWidth - artwork::EndPieceWidth - artwork::HomeLinkWidth, 0,
                      artwork::HomeLinkWidth, artwork::LinkBarHeight),
      Image9(panelDown, kClientWidth - artwork::EndPieceWidth, 0, artwork::EndPieceWidth, artwork::LinkBarHeight) {
  SetClientSize(kClientWidth, kClientHeight);
  CenterOnScreen();
  // Keeps the box in the Alt+Tab list although it has an owner.
  KeepInSwitchList();

  Image1.Stretch = true;
  Image1.SetBitmap(artwork::BannerBackground(kClientWidth, artwork::BannerHeight));
  Image3.SetBitmap(artwork::BannerTitle(348, artwork::BannerHeight, 0, "About"));
  Image2.SetBitmap(artwork::BannerTagline(306, artwork::BannerHeight, "Guards your keyboard against spies"));

  websiteValue.OnClick = [this] { websiteRolloverClick(); };
  emailValue.OnClick = [this] { emailValueClick(); };
  // A flat read-only text without a border, as the rest of the box.
  SetWindowLongPtrA(readmeMemo.Handle(), GWL_EXSTYLE,
                    GetWindowLongPtrA(readmeMemo.Handle(), GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
  // SWP_FRAMECHANGED makes the removed edge take effect now rather than at some later frame
  // change.
  SetWindowPos(readmeMemo.Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);

  Image10.Stretch = true;
  Image10.SetBitmap(artwork::LinkBarBackground(kClientWidth, artwork::LinkBarHeight));
  Image9.SetBitmap(artwork::LinkBarBackground(artwork::EndPieceWidth, artwork::LinkBarHeight));
  artwork::DressLink(helpRollover, artwork::FaqLinkWidth, artwork::FaqLinkText, [this] { helpRolloverClick(); });
  artwork::DressLink(SupportRollover, artwork::SupportLinkWidth, artwork::SupportLinkText,
                     [this] { SupportRolloverClick(); });
  artwork::DressLink(UpdateRollover, artwork::UpdateLinkWidth, artwork::UpdateLinkText,
                     [this] { UpdateRolloverClick(); });
  artwork::DressLink(websiteRollover, artwork::HomeLinkWidth, artwork::HomeLinkText,
                     [this] { websiteRolloverClick(); });
  // The background images go behind the title, tagline and links that are drawn over them.
  SendToBack(Image10);
  SendToBack(Image1);
  FormCreate();
}

void TAboutBox::FormCreate() {
  const std::string readme = ProgramFolder() + kReadmeFile;
  if (FileExists(readme)) readmeMemo.SetLines(ReadLines(readme));
  MakeTopmost();
}

void TAboutBox::OpenURL(const std::string& address) {
  RunShellRequest({ShellVerb::Open, winui::App().Handle(), address});
}

void TAboutBox::websiteRolloverClick() { OpenURL(HomePageAddress); }

void TAboutBox::SupportRolloverClick() { OpenURL(SupportPageAddress); }

void TAboutBox::helpRolloverClick() { OpenURL(FaqPageAddress); }

void TAboutBox::UpdateRolloverClick() {
  // The updater lies in the parent of the program's folder; it is optional.
  const std::string parent = ProgramFolder() + "..\\";
  std::vector<char> full(MAX_PATH);
  // GetFullPathNameA resolves the "..". If the buffer is too short it returns the size it needs,
  // so one retry with that size is enough; 0 means failure, and then nothing is opened.
  DWORD length = GetFullPathNameA(parent.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = GetFullPathNameA(parent.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return;
  std::string updater(full.data(), length);
  // Adds the separator unless the resolved path already ends in one, such as a drive root.
  if (updater.back() != '\\') updater += '\\';
  updater += kUpdaterFile;
  if (FileExists(updater)) RunShellRequest({ShellVerb::Open, Handle(), updater});
}

void TAboutBox::emailValueClick() {
  // The address is the one shown; the subject goes in as it is.
  RunShellRequest({ShellVerb::Open, Handle(),
                   "mailto:" + emailValue.Text() + "?subject=Support Question - " + winui::App().Title()});
}
