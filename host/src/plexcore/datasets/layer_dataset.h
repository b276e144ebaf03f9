// Plexcore's tables and feature classes: the host objects over one OGR layer
// of a shared store. Other host code (query filters, cursors, writers) reaches
// the layer behind a table through ogr_table.
#pragma once

#include "datasets/fields_object.h"
#include "datasets/store_handle.h"

#include "stelmar/envelope.h"
#include "stelmar/property_set.h"
#include "stelmar/spatial_reference.h"

#include "winc/unknown.h"

#include <memory>
#include <string>
#include <vector>

class OGRLayer;

namespace stelmar {
struct cursor;
struct insert_cursor;
struct query_filter;
struct row_buffer;
struct selection_set;
} // namespace stelmar

namespace host {

// A layer by name in its store. The layer is looked up on each use, so that
// an object whose layer was deleted fails cleanly instead of dangling.
struct layer_ref {
    std::shared_ptr<store_handle> store;
    std::string name; // as the store names it

    // Null once the layer (or the whole store) was deleted.
    OGRLayer* find() const { return store->find_layer(name); }
    // Throws std::runtime_error naming the dataset when it is gone.
    OGRLayer& layer() const;
};

// Answered (through dynamic_cast, see ogr_table_of) by every table and
// feature class Plexcore hands out.
class ogr_table {
public:
    virtual const layer_ref& source() const = 0;
    // The schema in the host's order, as the table's fields collection has it.
    std::vector<field_record> field_records() const
    {
        return read_field_records(*source().store, source().layer());
    }

protected:
    ~ogr_table() = default;
};

// The ogr_table behind any interface of one of Plexcore's tables or feature
// classes; null for every other object.
ogr_table* ogr_table_of(IUnknown* object);

// A new table (layer without geometry) or feature class object over `layer`
// of `store`, asked for `riid`.
HRESULT open_layer_dataset(std::shared_ptr<store_handle> store, const std::string& layer, REFIID riid,
                           void** out);

// The two kinds open_layer_dataset chooses between.
HRESULT open_table_object(layer_ref ref, REFIID riid, void** out);

// The shared parts of the table and feature-class objects; each throws
// std::runtime_error for a deleted layer (the callers guard).
HRESULT layer_can_delete(const layer_ref& ref, VARIANT_BOOL* can_delete);
HRESULT layer_delete(const layer_ref& ref);
bool layer_has_metadata(const layer_ref& ref);
HRESULT layer_metadata(const layer_ref& ref, stelmar::property_set** items);
HRESULT layer_fields(const layer_ref& ref, stelmar::fields** collection);
HRESULT layer_spatial_reference(const layer_ref& ref, stelmar::spatial_reference** reference);
HRESULT layer_extent(const layer_ref& ref, stelmar::envelope** extent);
// Reading rows (stelmar::table::search and select).
HRESULT layer_search(const layer_ref& ref, stelmar::query_filter* filter, VARIANT_BOOL recycling,
                     stelmar::cursor** rows);
HRESULT layer_select(const layer_ref& ref, stelmar::query_filter* filter, LONG kind, LONG option,
                     IUnknown* workspace, stelmar::selection_set** selection);
// The layer's feature count when the driver has it at hand (S_OK), else
// S_FALSE + -1.
HRESULT layer_row_count(const layer_ref& ref, LONG* count);
// Writing rows (stelmar::table::insert and create_row_buffer).
HRESULT layer_insert(const layer_ref& ref, VARIANT_BOOL buffered, stelmar::insert_cursor** rows);
HRESULT layer_create_row_buffer(const layer_ref& ref, stelmar::row_buffer** buffer);

// A property set of GDAL's "KEY=VALUE" metadata list; S_FALSE and null for
// an empty list.
HRESULT metadata_items(char** list, stelmar::property_set** items);
// An empty property set: the dataset's own properties where it has none.
HRESULT empty_properties(stelmar::property_set** properties);

} // namespace host
