/*
 * Opens a GeoPackage layer through GDAL and prints one line per check of its R-tree spatial index.
 * The checks are GDAL's HasSpatialIndex verdict, SQLite's rtreecheck and integrity_check, the
 * index's row count against a temporary R-tree of the table's boxes, and the ids GDAL's spatial
 * filter returns against a plain envelope test. result_set runs each SQL statement and reads only
 * the first field of the first row. print_ids sorts the ids before printing them, so scan order
 * never shows. The temporary table is filled before the comparison query reads it, and the spatial
 * filter is cleared before the full scan.
 */
#include "spatial_index_check.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the layer that ExecuteSQL returns and hands it back to the dataset on destruction. Every
// use here is a temporary inside one statement, so each result is released before the next query
// runs. The dataset must outlive it.
struct result_set {
    GDALDataset& store;
    OGRLayer* layer;
    result_set(GDALDataset& s, const std::string& sql) : store(s), layer(s.ExecuteSQL(sql.c_str(), nullptr, nullptr)) {}
    ~result_set()
    {
        // ExecuteSQL gives no layer for a failed statement or one without results, and only a real
        // layer is released.
        if (layer) store.ReleaseResultSet(layer);
    }
    std::string first_text()
    {
        // The two markers keep a failed query apart from one that ran but returned nothing, so
        // both show in the printed line.
        if (!layer) return "(failed)";
        // GetNextFeature gives the caller ownership of the feature, so unique_ptr deletes it.
        std::unique_ptr<OGRFeature> row(layer->GetNextFeature());
        return row ? row->GetFieldAsString(0) : "(no row)";
    }
};

// ids is taken by value, so sorting leaves the caller's vector alone. For example, {9, 2, 5} with
// label "filter" prints "filter 2 5 9".
void print_ids(const char* label, std::vector<GIntBig> ids)
{
    std::sort(ids.begin(), ids.end());
    std::printf("%s", label);
    // The cast matches %lld whatever type GIntBig is defined as.
    for (GIntBig id : ids) std::printf(" %lld", static_cast<long long>(id));
    std::printf("\n");
}

} // namespace

int check_spatial_index(const char* path, const char* layer_name, double min_x, double min_y, double max_x,
                        double max_y)
{
    std::unique_ptr<GDALDataset> store(GDALDataset::Open(path, GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    OGRLayer* layer = store ? store->GetLayerByName(layer_name) : nullptr;
    // A missing dataset and a missing layer both end here with exit status 1 and no other output.
    if (!layer) {
        std::fprintf(stderr, "cannot open %s in %s\n", layer_name, path);
        return 1;
    }
    const std::string table = layer->GetName(), geometry = layer->GetGeometryColumn(), fid = layer->GetFIDColumn();
    // The index table is named rtree_<table>_<geometry> and quoted as an identifier. For table
    // roads and column geom, this gives "rtree_roads_geom".
    const std::string index = "\"rtree_" + table + "_" + geometry + "\"";
    const std::string g = "\"" + geometry + "\"";
    std::printf("index %s\n", result_set(*store, "SELECT HasSpatialIndex('" + table + "', '" + geometry + "')").first_text().c_str());
    // rtreecheck takes the table name as a string value, so here it is single-quoted and unquoted
    // inside, unlike the identifier above.
    std::printf("rtreecheck %s\n", result_set(*store, "SELECT rtreecheck('rtree_" + table + "_" + geometry + "')").first_text().c_str());
    std::printf("integrity %s\n", result_set(*store, "PRAGMA integrity_check").first_text().c_str());
    // The boxes SQLite's own inserts would store, as the triggers make them.
    store->ExecuteSQL("CREATE VIRTUAL TABLE temp.expected USING rtree(id, minx, maxx, miny, maxy)", nullptr, nullptr);
    // Rows with a null or empty geometry get no box, matching what the index should hold. The
    // columns are in the index's order (id, minx, maxx, miny, maxy), so rows compare column by
    // column.
    store->ExecuteSQL(("INSERT INTO temp.expected SELECT \"" + fid + "\", ST_MinX(" + g + "), ST_MaxX(" + g +
                       "), ST_MinY(" + g + "), ST_MaxY(" + g + ") FROM \"" + table + "\" WHERE " + g +
                       " NOT NULL AND NOT ST_IsEmpty(" + g + ")").c_str(),
                      nullptr, nullptr);
    const std::string entries = result_set(*store, "SELECT COUNT(*) FROM " + index).first_text();
    const std::string differing =
        result_set(*store, "SELECT COUNT(*) FROM (SELECT * FROM " + index + " EXCEPT SELECT * FROM temp.expected "
                           "UNION ALL SELECT * FROM temp.expected EXCEPT SELECT * FROM " + index + ")")
            .first_text();
    std::printf("entries %s differing %s\n", entries.c_str(), differing.c_str());

    std::vector<GIntBig> filtered, inside;
    // The argument order is min x, min y, max x, max y, unlike the rtree column order.
    layer->SetSpatialFilterRect(min_x, min_y, max_x, max_y);
    for (auto& feature : *layer) filtered.push_back(feature->GetFID());
    // Without clearing the filter, the second scan would see only the filtered features, and
    // inside could never show a feature the filter missed.
    layer->SetSpatialFilter(nullptr);
    for (auto& feature : *layer) {
        const OGRGeometry* shape = feature->GetGeometryRef();
        if (!shape || shape->IsEmpty()) continue;
        OGREnvelope box;
        shape->getEnvelope(&box);
        // The bounds are closed: a box whose MinX equals max_x still counts as meeting the
        // rectangle.
        if (box.MinX <= max_x && box.MaxX >= min_x && box.MinY <= max_y && box.MaxY >= min_y)
            inside.push_back(feature->GetFID());
    }
    print_ids("filter", filtered);
    print_ids("inside", inside);
    // The status is 0 whenever the layer opened; differences show only in the printed lines.
    return 0;
}
