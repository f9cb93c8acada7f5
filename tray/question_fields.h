// Reading a question from the queue: its fields and the window number in its second field.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Splits a question into its fields. "*" ends a field, and so do a carriage return and a line feed,
// which are also skipped at the start of a field; empty fields are dropped; a single or double
// quotation mark opens a stretch, up to the next mark of the same kind or the end, in which nothing
// separates (the marks stay in the field).
std::vector<std::string> SplitQuestionFields(const std::string& text);

// Reads a 64-bit number as the run-time library does: leading blanks, an optional sign, "$", "x" or
// "0x" for hexadecimal digits; reading stops at the first character that is not a digit, and a text
// without digits gives 0.
long long ReadQuestionNumber(const std::string& field);

// The window a question names: the low 32 bits of its number, widened with their sign as the system
// widens window handles that travel as 32-bit values.
HWND QuestionWindow(const std::string& field);
