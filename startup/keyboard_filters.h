// Filter drivers registered above the keyboard class driver (the UpperFilters value of the keyboard device
// class), their driver files, and their removal. Names are 8-bit text as the value stores them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwise {

extern const char kKeyboardClassKey[];

struct FilterEntry {
  std::string name;    // trimmed of codes 0 to 32
  std::string stored;  // written back on a rewrite: the first piece of the data as stored, others trimmed
};

// Splits value data into its names: pieces end at a NUL or at the end of the data, the list ends at a
// double NUL or at the end; pieces empty after trimming are no entries.
std::vector<FilterEntry> SplitFilterValue(std::string_view data);

// The data without every entry equal to `name` (exact), ending with one extra NUL ("\0" alone when none
// is left).
std::string FilterValueWithout(const std::vector<FilterEntry>& entries, std::string_view name);

// The keyboard class driver itself, in any letter case: never listed, never removed.
bool IsKeyboardClassDriver(std::string_view name);

// The driver file of a filter: <system>\Drivers\<name>.sys, then <system>\<name>.sys.
std::optional<std::string> FindDriverFile(const std::string& systemDir, const std::string& name);

struct FilterValue {
  bool keyOpened = false;
  std::string data;   // the bytes read (empty for a missing value)
  std::string error;  // set when the value is of a wrong type or larger than 260 bytes
};

// Reads the value with full access; only data of a multi-string or other raw type up to 260 bytes is taken.
FilterValue ReadKeyboardFilters();

struct FilterRow {
  std::string name;
  std::string path;  // the driver file, or "File not found"
  bool found = false;
};

struct FilterListing {
  std::vector<FilterRow> rows;  // empty: show the placeholder (unless error is set)
  std::string error;
};

FilterListing ListKeyboardFilters();

enum class FilterRemoval { NotAsked, Declined, Removed, StillPresent, Failed };

struct FilterRemovalResult {
  FilterRemoval outcome = FilterRemoval::NotAsked;
  std::string error;                     // a registry error that ended the removal
  std::optional<FilterListing> listing;  // the list as it stands after the write, when it was written
};

// Removes the filter `row` after `confirm` says yes: rewrites the value from a fresh read, then renames the
// driver file to "<file>.del" only when no entry of that name (in any case) is left.
FilterRemovalResult RemoveKeyboardFilter(const FilterRow& row, const std::function<bool(const std::string&)>& confirm);

}  // namespace bootwise
