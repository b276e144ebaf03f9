/*
 * Finds which rows of a Dorrin feature layer a selection starts from. The user's selection is
 * tried first, through the layer and then through its table-selection interface, and with_rows
 * drops one that is empty. Only when no selection has rows does the function turn to the layer
 * definition for its selection and query.
 */
#include "selection/dorrin/layer_selection_set.h"

#include <utility>

namespace tess {
namespace {

// The set when it holds at least one row; an empty one is let go.
CComPtr<stelmar::selection_set> with_rows(CComPtr<stelmar::selection_set> set)
{
    LONG count = 0;
    if (set) set->get_count(&count);
    return count > 0 ? std::move(set) : nullptr;
}

} // namespace

void layer_selection_set(stelmar::dorrin_feature_layer* layer, CComPtr<stelmar::selection_set>& selection,
                         CComBSTR& definition_query)
{
    CComPtr<stelmar::selection_set> user_selection;
    // A failed call may still have set the pointer, so it is released before the second attempt.
    if (FAILED(layer->get_selection_set(&user_selection))) {
        user_selection.Release();
        if (CComQIPtr<stelmar::table_selection> view{layer}) view->get_selection_set(&user_selection);
    }
    selection = with_rows(std::move(user_selection));
    if (selection) return;

    CComQIPtr<stelmar::layer_definition> definition(layer);
    if (!definition) return;
    CComPtr<stelmar::selection_set> defined;
    definition->get_definition_selection_set(&defined);
    selection = with_rows(std::move(defined));
    // The definition query is read even when the defined selection has no rows.
    definition->get_definition_query(&definition_query);
}

} // namespace tess
