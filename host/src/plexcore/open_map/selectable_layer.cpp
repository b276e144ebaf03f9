/*
 * Stores a feature layer's selection and definition. Every getter and setter holds one mutex, so
 * the host thread and running tools see whole values. Getters return copies, and set_definition
 * replaces the query and ids together.
 */
#include "open_map/layer_objects.h"

namespace host {

void selectable_layer::set_selection(std::optional<std::vector<LONG>> ids)
{
    std::lock_guard guard(lock_);
    selection_ = std::move(ids);
}

std::optional<std::vector<LONG>> selectable_layer::selection() const
{
    std::lock_guard guard(lock_);
    return selection_;
}

void selectable_layer::set_definition(std::u16string query, std::optional<std::vector<LONG>> ids)
{
    std::lock_guard guard(lock_);
    definition_query_ = std::move(query);
    definition_ids_ = std::move(ids);
}

std::u16string selectable_layer::definition_query() const
{
    std::lock_guard guard(lock_);
    return definition_query_;
}

std::optional<std::vector<LONG>> selectable_layer::definition_ids() const
{
    std::lock_guard guard(lock_);
    return definition_ids_;
}

} // namespace host
