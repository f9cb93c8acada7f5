// Small text rules shared by the lists: lower-casing of A to Z only, and trimming of codes 0 to 32.
#pragma once
#include <string>
#include <string_view>

namespace bootwise {

template <typename Char>
std::basic_string<Char> LowerAscii(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (Char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
  return out;
}

template <typename Char>
std::basic_string_view<Char> TrimControls(std::basic_string_view<Char> text) {
  auto blank = [](Char c) { return static_cast<unsigned>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

inline bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }
inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace bootwise
