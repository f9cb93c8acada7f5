// The load, run and device lines of System.ini and Win.ini, active or commented out with ";", and their
// toggling by a safe rewrite of the whole file through "<file>.new".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwise {

// A line trimmed of codes 0 to 32 at both ends, A to Z lower-cased.
std::string IniLineText(std::string_view line);

enum class IniLineKind { Other, Active, Commented };
// "load", "run", "device" at the start: Active; the same after one ";": Commented.
IniLineKind ClassifyIniLine(std::string_view lineText);

// The whole file's bytes; nullopt when it cannot be opened or read completely.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Lines end at CR LF or LF; a final line without a break counts.
std::vector<std::string> SplitIniLines(std::string_view bytes);

struct IniRow {
  std::string caption;  // the line text
  bool checked = false;
};

// The listed lines of the file in file order (empty when the file cannot be read or has none).
std::vector<IniRow> LoadIniRows(const std::string& path);

// The file's lines, each ending with CR LF, where every line whose line text equals `lineText` gets ";"
// inserted before (activate false) or removed from (activate true) its first non-blank character; every
// other line keeps its bytes.
std::string ToggledIniText(std::string_view bytes, std::string_view lineText, bool activate);

// Rewrites the file through "<path>.new", replacing it in one step only once the new file is complete.
// On any failure the file stays as it was and no ".new" file is left.
bool ToggleIniLine(const std::string& path, std::string_view lineText, bool activate);

// <Windows directory>\<name>; empty when the directory cannot be found.
std::string WindowsFilePath(const std::string& name);

}  // namespace bootwise
