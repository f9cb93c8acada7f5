// The keyboard filter list of the third tab and the removal of a filter.
#include "list_rows.h"
#include "main_window.h"
#include "questions.h"

namespace bootwise {

void TfrmMain::LoadKeyboardFilters() { ShowFilters(ListKeyboardFilters()); }

// filterRows_ owns the FilterRow that each row's data points at, and it is cleared together with
// the list. Row data is never 0, so IsPlaceholder matches only the "No Keyboard Filter driver
// found!" row.
void TfrmMain::ShowFilters(const FilterListing& listing) {
  ListView3.Clear();
  filterRows_.clear();
  if (!listing.error.empty()) {
    ShowError(Widen(listing.error));  // the list stays empty: its state is unknown
    return;
  }
  for (const FilterRow& filter : listing.rows) {
    filterRows_.push_back(std::make_unique<FilterRow>(filter));
    int item = ListView3.AddItem(filter.name, 0, reinterpret_cast<LPARAM>(filterRows_.back().get()));
    ListView3.SetSubItem(item, 1, filter.path);
  }
  if (ListView3.Count() == 0) ListView3.AddItem("No Keyboard Filter driver found!", 0);
}

void TfrmMain::RemoveKeyboardFilter() {
  int item = ListView3.Selected();
  if (item < 0 || IsPlaceholder(ListView3, item)) return;
  // The row is copied because ShowFilters clears filterRows_ after the removal, which frees the
  // object this row's data points at.
  const FilterRow row = *reinterpret_cast<FilterRow*>(ListView3.ItemData(item));
  HWND owner = ListView3.Handle();
  FilterRemovalResult result =
      bootwise::RemoveKeyboardFilter(row, [owner](const std::string& name) { return ConfirmFilterRemoval(owner, name); });
  // NotAsked and Declined bring neither a listing nor an error, so the list stays as it is.
  if (result.listing)
    ShowFilters(*result.listing);
  else if (!result.error.empty())
    ShowError(Widen(result.error));
}

}  // namespace bootwise
