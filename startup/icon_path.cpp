#include "icon_path.h"

#include "text_rules.h"

namespace bootwise {

std::wstring IconPathFromCommand(std::wstring_view command) {
  if (!command.empty() && command.front() == L'"') command.remove_prefix(1);
  std::wstring text(TrimControls(std::wstring_view(LowerAscii(command))));

  // With quotes left, the path ends at the last one (for two quoted paths this keeps both, as users know it).
  if (size_t quote = text.rfind(L'"'); quote != std::wstring::npos) return text.substr(0, quote);

  if (StartsWith(text, L"rundll32.exe")) {
    // "rundll32.exe" and the separator after it go; the library named next is the entry's file.
    if (text.size() <= 13) return {};
    std::wstring rest = text.substr(13);
    if (size_t dll = rest.find(L".dll"); dll != std::wstring::npos) rest.resize(dll + 4);
    return rest;
  }
  if (size_t exe = text.find(L".exe "); exe != std::wstring::npos) text.resize(exe + 4);
  return text;
}

}  // namespace bootwise
