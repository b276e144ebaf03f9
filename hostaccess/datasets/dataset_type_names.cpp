/*
 * Maps the host's dataset type codes to the fixed names the R side reads. Any code outside the
 * table, or a type the host cannot report, falls back to entry 0.
 */
#include "datasets/dataset_type_names.h"

#include "stelmar/dataset.h"

namespace tess {

// Each entry's position is its code, so inserting or removing a name shifts the meaning of every
// later code. The table must stay exactly dataset_type_count (40) long.
const std::array<const char*, dataset_type_count> dataset_type_names = {
    "<ERROR>",        "Any",                 "Container",      "Geo",              "FeatureDataset",
    "FeatureClass",   "PlanarGraph",         "GeometricNetwork", "Topology",       "Text",
    "Table",          "RelationshipClass",   "RasterDataset",  "RasterBand",       "Tin",
    "CadDrawing",     "RasterCatalog",       "Toolbox",        "Tool",             "NetworkDataset",
    "Terrain",        "RepresentationClass", "CadastralFabric", "SchematicDataset", "Locator",
    "--",             "Map",                 "Layer",          "Style",            "MosaicDataset",
    "LasDataset",     "Layout",              "--",             "--",               "UtilityNetwork",
    "StandaloneTable", "DiagramDataset",     "DiagramFolder",  "NetworkDiagram",   "ParcelDataset",
};

const char* dataset_type_name(unsigned code) noexcept
{
    // Code 40, and a negative code cast to a large unsigned value, both read entry 0 and give
    // "<ERROR>".
    return dataset_type_names[code < dataset_type_count ? code : 0];
}

const char* dataset_type_name_of(stelmar::dataset* dataset)
{
    if (!dataset) return nullptr;
    LONG code = 0;
    // Whatever a failing getter wrote is discarded; code 0 names "<ERROR>".
    if (FAILED(dataset->get_type(&code))) code = 0;
    return dataset_type_name(static_cast<unsigned>(code));
}

} // namespace tess
