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

struct feature_deleter {
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using feature_ptr = std::unique_ptr<OGRFeature, feature_deleter>;

struct xml_deleter {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using xml_ptr = std::unique_ptr<CPLXMLNode, xml_deleter>;

OGRLayer* catalog_table(const store_handle& store, const char* name)
{
    if (store.kind() != store_kind::file_gdb || store.gdal() == nullptr || store.removed()) return nullptr;
    return store.gdal()->GetLayerByName(name);
}

// Visits each catalog row whose Name is `name` (the catalog keeps names as
// created; the host matches them without regard to case).
template <class Visit> void for_each_item(OGRLayer& items, std::string_view name, Visit&& visit)
{
    items.ResetReading();
    while (feature_ptr row{items.GetNextFeature()}) {
        const char* item_name = row->GetFieldAsString("Name");
        if (item_name != nullptr && same_name(item_name, name)) visit(*row);
    }
    items.ResetReading();
}

} // namespace

std::map<std::string, LONG> catalog_field_types(const store_handle& store, std::string_view layer)
{
    std::map<std::string, LONG> types;
    gdal_quiet quiet;
    OGRLayer* items = catalog_table(store, "GDB_Items");
    if (items == nullptr || items->GetLayerDefn()->GetFieldIndex("Definition") < 0) return types;
    std::string definition;
    for_each_item(*items, layer, [&](OGRFeature& row) {
        if (definition.empty()) definition = row.GetFieldAsString("Definition");
    });
    xml_ptr tree{CPLParseXMLString(definition.c_str())};
    if (!tree) return types;
    CPLStripXMLNamespace(tree.get(), nullptr, TRUE);
    for (CPLXMLNode* top = tree.get(); top != nullptr; top = top->psNext) {
        CPLXMLNode* list = CPLGetXMLNode(top, "GPFieldInfoExs");
        if (list == nullptr) continue;
        for (CPLXMLNode* info = list->psChild; info != nullptr; info = info->psNext) {
            if (info->eType != CXT_Element) continue;
            const char* name = CPLGetXMLValue(info, "Name", nullptr);
            const LONG code = field_type_code(CPLGetXMLValue(info, "FieldType", nullptr));
            if (name != nullptr && code >= 0) types.emplace(name, code);
        }
    }
    return types;
}

std::vector<catalog_entry> catalog_entries(const store_handle& store)
{
    // The item type of feature datasets in the catalog.
    constexpr std::string_view feature_dataset_type = "{74737149-DCB5-4257-8904-B9724E32A530}";
    std::vector<catalog_entry> entries;
    gdal_quiet quiet;
    OGRLayer* items = catalog_table(store, "GDB_Items");
    if (items == nullptr) return entries;
    items->ResetReading();
    while (feature_ptr row{items->GetNextFeature()}) {
        const std::string path = row->GetFieldAsString("Path");
        const std::string name = row->GetFieldAsString("Name");
        if (name.empty() || path.size() < 2 || path.front() != '\\') continue;
        catalog_entry entry;
        entry.name = name;
        entry.is_feature_dataset = same_name(row->GetFieldAsString("Type"), feature_dataset_type);
        // "\fds\name" inside a feature dataset, "\name" at the top level.
        const std::size_t split = path.find('\\', 1);
        if (!entry.is_feature_dataset && split != std::string::npos) entry.feature_dataset = path.substr(1, split - 1);
        entries.push_back(std::move(entry));
    }
    items->ResetReading();
    return entries;
}

void remove_feature_dataset_entry(const store_handle& store, std::string_view name)
{
    gdal_quiet quiet;
    OGRLayer* items = catalog_table(store, "GDB_Items");
    OGRLayer* relations = catalog_table(store, "GDB_ItemRelationships");
    if (items == nullptr || relations == nullptr)
        throw std::runtime_error("the geodatabase catalog cannot be read");
    std::vector<GIntBig> rows;
    std::vector<std::string> uuids;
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
    for (GIntBig fid : links)
        if (relations->DeleteFeature(fid) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot update the geodatabase catalog"));
    for (GIntBig fid : rows)
        if (items->DeleteFeature(fid) != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot update the geodatabase catalog"));
    relations->SyncToDisk();
    items->SyncToDisk();
}

} // namespace host
