#include "selection/selected_rows.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"

#include <utility>

namespace tess {
namespace {

// The ids selected in the layer or table view that was opened, as a
// selection set of the table; `out` stays null when the object is no layer,
// or when nothing is selected in it, and every row is read. False when the
// selection cannot be read.
bool layer_selection_of(IUnknown* opened, stelmar::table* table, CComPtr<stelmar::selection_set>& out)
{
    if (!CComQIPtr<stelmar::layer_selection>(opened)) return true;
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities)) || !utilities) return false;
    CComPtr<stelmar::enum_ids> ids;
    const HRESULT found = utilities->get_selected_ids(opened, &ids);
    if (FAILED(found)) return false;
    if (found != S_OK || !ids) return true;

    CComPtr<stelmar::selection_set> selection;
    if (FAILED(table->select(nullptr, stelmar::selection_kind::ids, stelmar::selection_option::empty, nullptr,
                             &selection)) ||
        !selection)
        return false;
    LONG id = 0;
    HRESULT next = S_OK;
    while ((next = ids->next(&id)) == S_OK) {
        if (FAILED(selection->add(id))) return false;
    }
    if (FAILED(next)) return false;
    out = std::move(selection);
    return true;
}

} // namespace

// The user's selection in a layer or table view; the where clause as the
// filter carries it.
CComPtr<stelmar::cursor> search_selected_rows(IUnknown* opened, stelmar::table* table, stelmar::query_filter* filter,
                                              const wide_string&)
{
    CComPtr<stelmar::selection_set> selection;
    if (!layer_selection_of(opened, table, selection)) return nullptr;
    return selection ? search_recycling(selection.p, filter) : search_recycling(table, filter);
}

} // namespace tess
