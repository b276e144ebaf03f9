/*
 * Lists the datasets directly inside an opened host object as parallel vectors of type names and
 * names. A workspace gives its dataset names of any type and a feature dataset gives its subsets.
 * Anything else, or a null object, gives an empty list. Both enumerations feed the same walk,
 * which passes each item's type and name to add_child.
 */
#include "datasets/dataset_description.h"

#include "datasets/dataset_type_names.h"

#include "stelmar/dataset.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/names.h"
#include "stelmar/workspace.h"

namespace tess {
namespace {

void add_child(children_list& children, LONG type, const CComBSTR& name)
{
    children.type_names.emplace_back(dataset_type_name(static_cast<unsigned>(type)));
    const BSTR text = name.m_str;
    // A null BSTR becomes an empty name, so names and type_names always grow together and keep the
    // same length.
    children.names.emplace_back(text ? wide_string(text, SysStringLen(text)) : wide_string());
}

// Walks either enumeration to its end: the first answer that is not S_OK
// with an item stops it.
template <class Enumeration, class Item>
void walk(Enumeration* items, children_list& children)
{
    if (!items) return;
    for (;;) {
        CComPtr<Item> item;
        // An item that comes back null with S_OK also ends the walk.
        if (items->next(&item) != S_OK || !item) return;
        LONG type = 0;
        item->get_type(&type);
        CComBSTR name;
        item->get_name(&name);
        add_child(children, type, name);
    }
}

} // namespace

children_list list_children(IUnknown* opened)
{
    children_list children;
    if (!opened) return children;
    if (CComQIPtr<stelmar::workspace> workspace{opened}) {
        CComPtr<stelmar::enum_dataset_name> names;
        workspace->get_dataset_names(stelmar::dataset_type::any, &names);
        walk<stelmar::enum_dataset_name, stelmar::dataset_name>(names, children);
    } else if (CComQIPtr<stelmar::feature_dataset> feature_dataset{opened}) {
        CComPtr<stelmar::enum_dataset> subsets;
        feature_dataset->get_subsets(&subsets);
        walk<stelmar::enum_dataset, stelmar::dataset>(subsets, children);
    }
    return children;
}

} // namespace tess
