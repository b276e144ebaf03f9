/*
 * Reads a file geodatabase's GDB_Items catalog into a catalog_snapshot, answers lookups from the
 * snapshot that store_handle caches, and deletes catalog rows. read_catalog turns each row into a
 * catalog_entry with its name, its feature dataset (taken from the row's Path) and its definition
 * XML. catalog_field_types and feature_dataset_wkt find one entry and parse that XML.
 * remove_catalog_rows gathers the ids of matching item rows and of the relationship rows that name
 * their UUIDs, then deletes relationships before items. remove_feature_dataset_entry makes those
 * edits through store_handle::edit_store, and only for file geodatabases.
 */
#include "datasets/gdb_catalog.h"

#include "datasets/field_types.h"
#include "datasets/gdal_errors.h"
#include "datasets/store_handle.h"
#include "datasets/text_out.h"

#include <cpl_minixml.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

// Lets feature_ptr free rows with OGR's own destroy call, so every early exit from a read loop
// still frees the current row.
struct feature_deleter {
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using feature_ptr = std::unique_ptr<OGRFeature, feature_deleter>;

struct xml_deleter {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using xml_ptr = std::unique_ptr<CPLXMLNode, xml_deleter>;

// Visits each catalog row whose Name is `name` (the catalog keeps names as
// created; the host matches them without regard to case).
template <class Visit> void for_each_item(OGRLayer& items, std::string_view name, Visit&& visit)
{
    // Rewinds first, so the scan starts at the first row wherever an earlier reader left off.
    items.ResetReading();
    while (feature_ptr row{items.GetNextFeature()}) {
        const char* item_name = row->GetFieldAsString("Name");
        if (item_name != nullptr && same_name(item_name, name)) visit(*row);
    }
    // Rewinds again, so the next reader of the catalog layer starts at the first row.
    items.ResetReading();
}

// Returns the first entry of the requested kind whose name matches, ignoring case. A feature
// dataset and a feature class with the same name therefore never hide each other; null when there
// is no match.
const catalog_entry* find_entry(const catalog_snapshot& catalog, std::string_view name, bool feature_dataset)
{
    for (const catalog_entry& entry : catalog.entries)
        if (entry.is_feature_dataset == feature_dataset && same_name(entry.name, name)) return &entry;
    return nullptr;
}

xml_ptr parse_definition(const std::string& definition)
{
    // Null when the text does not parse; callers then see no nodes and return empty results.
    xml_ptr tree{CPLParseXMLString(definition.c_str())};
    // Namespace prefixes are stripped so that unprefixed paths such as "GPFieldInfoExs" and
    // "SpatialReference.WKT" find their elements.
    if (tree) CPLStripXMLNamespace(tree.get(), nullptr, TRUE);
    return tree;
}

} // namespace

std::map<std::string, LONG> catalog_field_types(const store_handle& store, std::string_view layer)
{
    std::map<std::string, LONG> types;
    const auto catalog = store.catalog();
    if (!catalog) return types;
    const catalog_entry* entry = find_entry(*catalog, layer, false);
    if (entry == nullptr || entry->definition.empty()) return types;
    gdal_quiet quiet;
    xml_ptr tree = parse_definition(entry->definition);
    // The parsed result can be a chain of top-level siblings (for example an XML declaration
    // followed by the root element), so every sibling is searched.
    for (CPLXMLNode* top = tree.get(); top != nullptr; top = top->psNext) {
        CPLXMLNode* list = CPLGetXMLNode(top, "GPFieldInfoExs");
        if (list == nullptr) continue;
        for (CPLXMLNode* info = list->psChild; info != nullptr; info = info->psNext) {
            if (info->eType != CXT_Element) continue;
            const char* name = CPLGetXMLValue(info, "Name", nullptr);
            // A negative code marks a FieldType text that field_type_code does not know; such
            // fields are left out of the map.
            const LONG code = field_type_code(CPLGetXMLValue(info, "FieldType", nullptr));
            // emplace keeps the first type when two entries share a field name.
            if (name != nullptr && code >= 0) types.emplace(name, code);
        }
    }
    return types;
}

catalog_snapshot read_catalog(GDALDataset& store)
{
    // The item type of feature datasets in the catalog.
    constexpr std::string_view feature_dataset_type = "{74737149-DCB5-4257-8904-B9724E32A530}";
    catalog_snapshot catalog;
    gdal_quiet quiet;
    OGRLayer* items = store.GetLayerByName("GDB_Items");
    if (items == nullptr) return catalog;
    // Checked once, before the loop; when the column is absent, every entry's definition stays
    // empty.
    const bool has_definition = items->GetLayerDefn()->GetFieldIndex("Definition") >= 0;
    items->ResetReading();
    while (feature_ptr row{items->GetNextFeature()}) {
        const std::string path = row->GetFieldAsString("Path");
        const std::string name = row->GetFieldAsString("Name");
        // Skips rows with no name and rows whose path is shorter than "\x" or does not start with
        // a backslash, such as the root row "\".
        if (name.empty() || path.size() < 2 || path.front() != '\\') continue;
        catalog_entry entry;
        entry.name = name;
        entry.is_feature_dataset = same_name(row->GetFieldAsString("Type"), feature_dataset_type);
        // "\fds\name" inside a feature dataset, "\name" at the top level.
        const std::size_t split = path.find('\\', 1);
        // Only tables and feature classes get a container. For "\roads\streets" split is 6, so
        // feature_dataset is "roads"; for "\streets" split is npos, so it stays "".
        if (!entry.is_feature_dataset && split != std::string::npos) entry.feature_dataset = path.substr(1, split - 1);
        if (has_definition) entry.definition = row->GetFieldAsString("Definition");
        catalog.entries.push_back(std::move(entry));
    }
    // Leaves the layer rewound for whoever reads GDB_Items next.
    items->ResetReading();
    return catalog;
}

std::vector<catalog_entry> catalog_entries(const store_handle& store)
{
    const auto catalog = store.catalog();
    // A copy of the cached entries; empty when the store has no catalog.
    return catalog ? catalog->entries : std::vector<catalog_entry>();
}

std::string feature_dataset_wkt(const store_handle& store, std::string_view name)
{
    const auto catalog = store.catalog();
    if (!catalog) return {};
    const catalog_entry* entry = find_entry(*catalog, name, true);
    if (entry == nullptr || entry->definition.empty()) return {};
    gdal_quiet quiet;
    xml_ptr tree = parse_definition(entry->definition);
    for (CPLXMLNode* top = tree.get(); top != nullptr; top = top->psNext) {
        const char* wkt = CPLGetXMLValue(top, "SpatialReference.WKT", nullptr);
        // The first top-level node that has a non-empty WKT wins.
        if (wkt != nullptr && *wkt != '\0') return wkt;
    }
    return {};
}

void remove_catalog_rows(GDALDataset& store, std::string_view name)
{
    gdal_quiet quiet;
    OGRLayer* items = store.GetLayerByName("GDB_Items");
    OGRLayer* relations = store.GetLayerByName("GDB_ItemRelationships");
    // Both system tables are needed, because items and the relationships naming their UUIDs are
    // removed together.
    if (items == nullptr || relations == nullptr)
        throw std::runtime_error("the geodatabase catalog cannot be read");
    std::vector<GIntBig> rows;
    std::vector<std::string> uuids;
    // Ids are collected first and deleted afterwards, so no deletion happens while a table is
    // being read.
    for_each_item(*items, name, [&](OGRFeature& row) {
        rows.push_back(row.GetFID());
        uuids.emplace_back(row.GetFieldAsString("UUID"));
    });
    std::vector<GIntBig> links;
    relations->ResetReading();
    while (feature_ptr row{relations->GetNextFeature()}) {
        for (const std::string& uuid : uuids)
            if (uuid == row->GetFieldAsString("OriginID") || uuid == row->GetFieldAsString("DestID"))
                links.push_back(row->GetFID());
    }
    // Relationship rows are deleted before item rows; the first delete that fails throws,
    // reporting GDAL's captured message.
    for (GIntBig fid : links)
        if (relations->DeleteFeature(fid) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot update the geodatabase catalog"));
    for (GIntBig fid : rows)
        if (items->DeleteFeature(fid) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot update the geodatabase catalog"));
    // Flushes both tables once all deletes have succeeded.
    relations->SyncToDisk();
    items->SyncToDisk();
}

void remove_feature_dataset_entry(store_handle& store, std::string_view name)
{
    if (store.kind() != store_kind::file_gdb) throw std::runtime_error("the store has no feature datasets");
    // The rows are removed from the dataset that edit_store passes in, not from the handle's own
    // read dataset.
    store.edit_store([&](GDALDataset& side) { remove_catalog_rows(side, name); });
}

} // namespace host
