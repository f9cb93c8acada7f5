/*
 * Parses a queued question. SplitQuestionFields cuts the text into fields, ReadQuestionNumber
 * reads a number in the run-time library's syntax, and QuestionWindow turns that number into a
 * window handle.
 */
#include "question_fields.h"

#include <cstdint>

namespace {

bool EndsField(char c) { return c == '*' || c == '\r' || c == '\n'; }

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> SplitQuestionFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    size_t start = at;
    char quote = 0;
    // Inside quotes no separator ends the field, and an unclosed quote runs to the end:
    // "a*'b*c'*d" gives a, 'b*c' and d.
    while (at < text.size() && (quote || !EndsField(text[at]))) {
      if (text[at] == quote)
        quote = 0;
      else if (!quote && (text[at] == '\'' || text[at] == '"'))
        quote = text[at];
      ++at;
    }
    // Empty fields are dropped, so "a**b" gives two fields.
    if (at > start) fields.push_back(text.substr(start, at - start));
    // This may step one past the end on the last field, which simply ends the outer loop.
    ++at;  // past the character that ended the field
  }
  return fields;
}

long long ReadQuestionNumber(const std::string& field) {
  size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  // E.g. "-$1F": the sign is read, then "$" selects hex, the digits give 31, and the result is
  // -31.
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
  bool hex = false;
  if (at < field.size() && (field[at] == '$' || field[at] == 'x' || field[at] == 'X')) {
    hex = true;
    ++at;
  } else if (at + 1 < field.size() && field[at] == '0' && (field[at + 1] == 'x' || field[at + 1] == 'X')) {
    hex = true;
    at += 2;
  }
  // Unsigned arithmetic: a number too long for 64 bits wraps instead of overflowing.
  uint64_t value = 0;
  for (int digit; at < field.size() && (digit = DigitValue(field[at], hex)) >= 0; ++at)
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  // Negation happens modulo 2^64 before the cast, so no signed overflow can occur.
  return static_cast<long long>(negative ? 0 - value : value);
}

HWND QuestionWindow(const std::string& field) {
  // Keeps the low 32 bits and sign-extends them: "4294967295" gives 0xFFFFFFFF, read as -1, so the
  // handle holds -1 widened to pointer size.
  auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ReadQuestionNumber(field))));
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(low));
}
