// Reads a table or feature class back with plain GDAL, independently of the
// host, and prints it in one stable text form for the writing tests:
//   tess-readback STORE LAYER
// STORE is the .gdb folder or the .gpkg/.sqlite file. Output:
//   layer <name> geometry <OGR type name> srs <authority code or none>
//   group <feature dataset>            (file geodatabases, when in one)
//   field <name> <type> width <n> <nullable|not-null>   (one per field)
//   row <fid>: <value>|<value>|...|<geometry as ISO WKT or EMPTY or NULL>
// Dates print as YYYY-MM-DD HH:MM:SS(.sss); nulls as NULL.
#include "spatial_index_check.h"

#include <gdal.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string value_text(OGRFeature& feature, int i)
{
    if (!feature.IsFieldSetAndNotNull(i)) return "NULL";
    OGRFieldDefn* definition = feature.GetFieldDefnRef(i);
    if (definition->GetType() == OFTDateTime || definition->GetType() == OFTDate) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
        float second = 0;
        feature.GetFieldAsDateTime(i, &year, &month, &day, &hour, &minute, &second, &zone);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%06.3f", year, month, day, hour, minute,
                      static_cast<double>(second));
        return text;
    }
    if (definition->GetType() == OFTReal) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", feature.GetFieldAsDouble(i));
        return text;
    }
    return feature.GetFieldAsString(i);
}

std::string geometry_text(OGRFeature& feature)
{
    const OGRGeometry* geometry = feature.GetGeometryRef();
    if (!geometry) return "NULL";
    if (geometry->IsEmpty()) return std::string(OGRGeometryTypeToName(geometry->getGeometryType())) + " EMPTY";
    OGRWktOptions options;
    options.variant = wkbVariantIso;
    return geometry->exportToWkt(options);
}

} // namespace

// tess-readback raster FILE: the raster's grid and cells, for the raster
// tests:
//   raster <width> <height> bands <n> type <GDAL type>[ signed] block <w>x<h> srs <code or none>
//   origin <upper-left x> <upper-left y> cell <width> <height>
//   band <b> nodata <value or none> colors <entries>[ <r,g,b of each>]
//   cells <b>: <value> <value> ...            (row after row)
int read_raster(const char* path)
{
    std::unique_ptr<GDALDataset> raster(GDALDataset::Open(path, GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!raster) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    GDALRasterBand* first = raster->GetRasterBand(1);
    int block_x = 0, block_y = 0;
    first->GetBlockSize(&block_x, &block_y);
    const char* kind = first->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    const OGRSpatialReference* srs = raster->GetSpatialRef();
    const char* code = srs ? srs->GetAuthorityCode(nullptr) : nullptr;
    std::printf("raster %d %d bands %d type %s%s block %dx%d srs %s\n", raster->GetRasterXSize(),
                raster->GetRasterYSize(), raster->GetRasterCount(), GDALGetDataTypeName(first->GetRasterDataType()),
                kind && std::string(kind) == "SIGNEDBYTE" ? " signed" : "", block_x, block_y, code ? code : "none");
    double t[6] = {0, 1, 0, 0, 0, 1};
    raster->GetGeoTransform(t);
    std::printf("origin %.15g %.15g cell %.15g %.15g\n", t[0], t[3], t[1], -t[5]);
    for (int b = 1; b <= raster->GetRasterCount(); ++b) {
        GDALRasterBand* band = raster->GetRasterBand(b);
        int has = 0;
        const double nodata = band->GetNoDataValue(&has);
        const GDALColorTable* colors = band->GetColorTable();
        std::printf("band %d nodata ", b);
        has ? std::printf("%.15g", nodata) : std::printf("none");
        std::printf(" colors %d", colors ? colors->GetColorEntryCount() : 0);
        for (int i = 0; colors && i < std::min(colors->GetColorEntryCount(), 4); ++i) {
            const GDALColorEntry* entry = colors->GetColorEntry(i);
            std::printf(" %d,%d,%d", entry->c1, entry->c2, entry->c3);
        }
        std::printf("\ncells %d:", b);
        const int w = band->GetXSize(), h = band->GetYSize();
        std::vector<double> cells(std::size_t(w) * h);
        if (band->RasterIO(GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float64, 0, 0, nullptr) != CE_None) return 1;
        const bool raw_signed = kind && std::string(kind) == "SIGNEDBYTE";
        for (double v : cells) std::printf(" %.10g", raw_signed && v > 127 ? v - 256 : v);
        std::printf("\n");
    }
    return 0;
}

// tess-readback bands FILE: what each band means besides its cells, one
// line a band:
//   band <b> name <description or -> scale <value or none> offset <value or
//   none> unit <text or -> categories <name,name,... or none> colors
//   <entries>[ <r,g,b of the first three>]
int read_band_meanings(const char* path)
{
    std::unique_ptr<GDALDataset> raster(GDALDataset::Open(path, GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!raster) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    for (int b = 1; b <= raster->GetRasterCount(); ++b) {
        GDALRasterBand* band = raster->GetRasterBand(b);
        const char* name = band->GetDescription();
        std::printf("band %d name %s", b, name && *name ? name : "-");
        int has = 0;
        const double scale = band->GetScale(&has);
        has ? std::printf(" scale %.15g", scale) : std::printf(" scale none");
        const double offset = band->GetOffset(&has);
        has ? std::printf(" offset %.15g", offset) : std::printf(" offset none");
        const char* unit = band->GetUnitType();
        std::printf(" unit %s categories ", unit && *unit ? unit : "-");
        char** categories = band->GetCategoryNames();
        if (!categories || !*categories) std::printf("none");
        for (int i = 0; categories && categories[i]; ++i) std::printf("%s%s", i ? "," : "", categories[i]);
        const GDALColorTable* colors = band->GetColorTable();
        std::printf(" colors %d", colors ? colors->GetColorEntryCount() : 0);
        for (int i = 0; colors && i < std::min(colors->GetColorEntryCount(), 3); ++i) {
            const GDALColorEntry* entry = colors->GetColorEntry(i);
            std::printf(" %d,%d,%d", entry->c1, entry->c2, entry->c3);
        }
        std::printf("\n");
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "raster") {
        GDALAllRegister();
        return read_raster(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "bands") {
        GDALAllRegister();
        return read_band_meanings(argv[2]);
    }
    if (argc == 8 && std::string(argv[1]) == "index") {
        GDALAllRegister();
        return check_spatial_index(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]),
                                   std::atof(argv[7]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STORE LAYER\n", argv[0]);
        return 2;
    }
    GDALAllRegister();
    std::unique_ptr<GDALDataset> store(GDALDataset::Open(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!store) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    OGRLayer* layer = store->GetLayerByName(argv[2]);
    if (!layer) {
        std::fprintf(stderr, "no layer %s\n", argv[2]);
        return 1;
    }
    OGRFeatureDefn* definition = layer->GetLayerDefn();
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    const char* code = srs ? srs->GetAuthorityCode(nullptr) : nullptr;
    std::printf("layer %s geometry %s srs %s\n", layer->GetName(), OGRGeometryTypeToName(layer->GetGeomType()),
                code ? code : "none");
    if (auto root = store->GetRootGroup()) {
        for (const std::string& group : root->GetGroupNames()) {
            auto member = root->OpenGroup(group);
            for (const std::string& name : member ? member->GetVectorLayerNames() : std::vector<std::string>{})
                if (name == argv[2]) std::printf("group %s\n", group.c_str());
        }
    }
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        OGRFieldDefn* field = definition->GetFieldDefn(i);
        std::printf("field %s %s width %d %s\n", field->GetNameRef(), OGRFieldDefn::GetFieldTypeName(field->GetType()),
                    field->GetWidth(), field->IsNullable() ? "nullable" : "not-null");
    }
    layer->ResetReading();
    for (auto& feature : *layer) {
        std::string line = "row " + std::to_string(feature->GetFID()) + ": ";
        for (int i = 0; i < definition->GetFieldCount(); ++i) line += value_text(*feature, i) + "|";
        std::printf("%s%s\n", line.c_str(), geometry_text(*feature).c_str());
    }
    return 0;
}
