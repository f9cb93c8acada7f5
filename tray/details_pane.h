// The details pane of the list window: the selected program's detection record explained in words,
// fonts and colours.
#pragma once
#include <string>

#include "rich_edit.h"

// The system function that a detection record names, with its arguments in short.
struct CalledFunction {
  std::string name;
  std::string arguments;
};

// Chosen by the record's detection code; a text with fewer than two ":" holds no code and names no
// function.
CalledFunction DescribeCall(const std::string& record);

// The detection time: up to 19 characters after the record's second ":", empty when it has no second ":".
std::string DetectionTimeOf(const std::string& record);

// Rebuilds the pane for a record and the status that the list shows for it (the status column, which a
// status change updates while the record keeps its old suffix), and leaves the pane at its first line.
void FillDetailsPane(winui::RichEdit& pane, const std::string& record, const std::string& status);
