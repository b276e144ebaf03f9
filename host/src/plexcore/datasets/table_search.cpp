// Searching a layer's rows, and the selection sets of its ids.
#include "datasets/cursor_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/layer_claims.h"
#include "datasets/layer_dataset.h"
#include "datasets/query_spec.h"
#include "datasets/feature_loop_reader.h"
#include "datasets/row_reader_choice.h"
#include "datasets/row_search.h"
#include "datasets/selection_set_object.h"

#include "host_error.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace host {

namespace {

// The ids among `ids` of the rows that match the where clause: one pass that
// reads nothing but the object ids.
std::vector<int64_t> matching_ids(const layer_ref& ref, const std::vector<field_record>& records,
                                  OGRFeatureDefn& definition, const std::string& where,
                                  const std::vector<LONG>& ids)
{
    query_spec ids_only;
    ids_only.where = where;
    ids_only.all_fields = false;
    const read_plan plan = make_read_plan(records, definition, ids_only, ref.store->kind() == store_kind::file_gdb);
    std::vector<int64_t> matched;
    const auto reader = open_row_reader(ref, plan);
    while (reader->next()) {
        const int64_t id = reader->oid();
        if (std::ranges::binary_search(ids, id, std::less<>{}, [](LONG v) { return int64_t(v); }))
            matched.push_back(id);
    }
    std::ranges::sort(matched);
    return matched;
}

} // namespace

HRESULT search_layer_rows(const layer_ref& ref, const query_spec& query, const std::vector<LONG>* ids,
                          bool recycling, stelmar::cursor** rows)
{
    if (rows == nullptr) return E_POINTER;
    *rows = nullptr;
    OGRLayer& layer = ref.layer();
    OGRFeatureDefn& definition = *layer.GetLayerDefn();
    auto state = std::make_shared<cursor_state>(
        make_read_plan(read_field_records(*ref.store, layer), definition, query,
                       ref.store->kind() == store_kind::file_gdb));
    if (const HRESULT hr = make_fields(state->plan.records, &state->fields); FAILED(hr)) return hr;
    if (ids == nullptr) {
        state->reader = open_row_reader(ref, state->plan);
    } else {
        std::vector<int64_t> wanted;
        if (query.where.empty())
            wanted.assign(ids->begin(), ids->end());
        else
            wanted = matching_ids(ref, state->plan.records, definition, query.where, *ids);
        // The ids are filtered now; reading them by id takes no clause.
        state->plan.where.clear();
        if (!wanted.empty()) state->reader = std::make_unique<feature_loop_reader>(ref, state->plan, std::move(wanted));
    }
    prime_cursor(*state);
    return make_cursor(std::move(state), recycling, rows);
}

HRESULT layer_search(const layer_ref& ref, stelmar::query_filter* filter, VARIANT_BOOL recycling,
                     stelmar::cursor** rows)
{
    return search_layer_rows(ref, read_query(filter), nullptr, recycling != VARIANT_FALSE, rows);
}

HRESULT layer_select(const layer_ref& ref, stelmar::query_filter*, LONG kind, LONG option, IUnknown*,
                     stelmar::selection_set** selection)
{
    if (selection == nullptr) return E_POINTER;
    *selection = nullptr;
    if (kind != stelmar::selection_kind::ids || option != stelmar::selection_option::empty)
        return report_failure(E_NOTIMPL, "selection sets are made empty (kind " +
                                             std::to_string(stelmar::selection_kind::ids) + ", option " +
                                             std::to_string(stelmar::selection_option::empty) + ")");
    ref.layer(); // fails for a deleted layer
    return make_selection_set(ref, selection);
}

HRESULT layer_row_count(const layer_ref& ref, LONG* count)
{
    if (count == nullptr) return E_POINTER;
    *count = -1;
    OGRLayer& layer = ref.layer();
    // A reader's where clause must not narrow the count: the reader is
    // suspended and sets its clause again when it reads on.
    suspend_reader(&layer);
    {
        gdal_quiet quiet;
        (void)layer.SetAttributeFilter(nullptr);
    }
    // Without a fast count the driver would read every feature to tell.
    if (!layer.TestCapability(OLCFastFeatureCount)) return S_FALSE;
    const GIntBig features = layer.GetFeatureCount(FALSE);
    if (features < 0 || features > std::numeric_limits<LONG>::max()) return S_FALSE;
    *count = LONG(features);
    return S_OK;
}

} // namespace host
