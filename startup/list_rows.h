// What the startup manager's lists need beyond the window layer's list view: the report look, rows with
// texts outside the code page, keys that never reach the list, and the context menu.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "list_view.h"
#include "wide_text.h"

namespace bootwise {

// Grid lines and headers that cannot be clicked.
void UseReportLook(winui::ListView& list);

int AddRow(winui::ListView& list, const std::wstring& caption, int imageIndex, LPARAM data);
void SetSubItem(winui::ListView& list, int item, int column, const std::wstring& text);
std::wstring RowText(const winui::ListView& list, int item, int column = 0);
bool HasCheckBoxes(const winui::ListView& list);

// Every key pressed in the list is dropped before the list sees it: the selection and check boxes do not
// change by keyboard (Tab still moves the focus between controls).
void SwallowKeys(winui::ListView& list);
// Runs `onMenu` with the screen point when the list asks for its context menu.
void OnContextMenu(winui::ListView& list, std::function<void(POINT screen)> onMenu);

using winui::Narrow;
using winui::Widen;

}  // namespace bootwise
