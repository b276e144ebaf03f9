/*
 * Keeps a table's selected row ids and serves them as a count, an id enumeration or a search
 * limited to them. add only appends and notes whether the list stays strictly ascending. ids()
 * sorts and drops duplicates the first time a reader needs the list, so count, search and
 * enumeration all see it sorted and unique, as search_layer_rows requires.
 */
#include "datasets/selection_set_object.h"

#include "com_object.h"
#include "datasets/id_enumeration.h"
#include "datasets/object_support.h"
#include "datasets/row_search.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

class selection_set_object final : public com_object<selection_set_object, stelmar::selection_set> {
public:
    explicit selection_set_object(layer_ref ref) : ref_(std::move(ref)) {}

    HRESULT add(LONG id) override
    {
        return guarded([&] {
            // Ids mostly arrive in order; others are sorted in when next needed.
            sorted_ = sorted_ && (ids_.empty() || ids_.back() < id);
            ids_.push_back(id);
            return S_OK;
        });
    }

    HRESULT get_count(LONG* count) override
    {
        if (count == nullptr) return E_POINTER;
        *count = LONG(ids().size());
        return S_OK;
    }

    HRESULT search(stelmar::query_filter* filter, VARIANT_BOOL recycling, stelmar::cursor** rows) override
    {
        if (rows == nullptr) return E_POINTER;
        *rows = nullptr;
        return guarded(
            [&] { return search_layer_rows(ref_, read_query(filter), &ids(), recycling != VARIANT_FALSE, rows); });
    }

    HRESULT get_ids(stelmar::enum_ids** ids_out) override
    {
        if (ids_out == nullptr) return E_POINTER;
        *ids_out = nullptr;
        return guarded([&] { return make_id_enumeration(ids(), ids_out); });
    }

private:
    // For example, adds of 7, 3 and 7 become 3, 7, and the count is then 2.
    const std::vector<LONG>& ids()
    {
        if (!sorted_) {
            std::ranges::sort(ids_);
            ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
            sorted_ = true;
        }
        return ids_;
    }

    layer_ref ref_;
    std::vector<LONG> ids_;
    bool sorted_ = true;
};

} // namespace

HRESULT make_selection_set(const layer_ref& ref, stelmar::selection_set** out)
{
    return selection_set_object::create_instance(winc::iid_of<stelmar::selection_set>(),
                                                 reinterpret_cast<void**>(out), ref);
}

} // namespace host
