/*
 * Stores a mosaic's definition as a JSON file, named after the mosaic with the .mosaic.json
 * suffix, in the geodatabase's raster folder, and reads it back. Writing puts every field. Reading
 * fills in defaults for absent keys, then refuses a definition whose version, catalog, band count,
 * pixel type, cell sizes, method or operator no raster could have. Listing and lookup find mosaics
 * from these file names alone. mosaic_raster_field answers only when the definition's catalog is
 * exactly the layer asked about.
 */
#include "rasters/mosaics/mosaic_definition.h"

#include "datasets/text_out.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_store.h"

#include <cpl_json.h>

#include <stdexcept>

namespace host {
namespace {

constexpr std::string_view definition_suffix = ".mosaic.json";
// GDAL's own bound on a dataset's bands (GDAL_MAX_BAND_COUNT).
constexpr int max_mosaic_bands = 65536;

// The order value is a number, a text or nothing. Nothing is written as JSON null, which
// read_order_value turns back into monostate.
void write_order_value(CPLJSONObject& rule, const order_value& value)
{
    if (const double* number = std::get_if<double>(&value)) rule.Add("order_value", *number);
    else if (const std::string* text = std::get_if<std::string>(&value)) rule.Add("order_value", *text);
    else rule.AddNull("order_value");
}

// Every JSON number kind comes back as a double. Booleans, objects, arrays, null and a missing key
// all give monostate.
order_value read_order_value(const CPLJSONObject& rule)
{
    const CPLJSONObject value = rule.GetObj("order_value");
    switch (value.GetType()) {
    case CPLJSONObject::Type::Integer:
    case CPLJSONObject::Type::Long:
    case CPLJSONObject::Type::Double: return value.ToDouble();
    case CPLJSONObject::Type::String: return value.ToString();
    default: return std::monostate{};
    }
}

} // namespace

// These ranges are what both create_mosaic and read_mosaic_definition accept.
bool is_mosaic_method(LONG method) { return method >= 0 && method <= 7; }
bool is_mosaic_operator(LONG code) { return (code >= 1 && code <= 7) || code == 64; }

std::filesystem::path mosaic_definition_path(const std::filesystem::path& gdb, std::string_view name)
{
    return gdb_raster_folder(gdb) / (std::string(name) + std::string(definition_suffix));
}

// With the error_code form, a missing or unreadable raster folder yields no entries and an empty
// list instead of a throw. An entry whose status cannot be read counts as not a regular file. The
// size check skips a file named only by the suffix, so no listed name is empty.
std::vector<std::string> gdb_mosaic_names(const std::filesystem::path& gdb)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gdb_raster_folder(gdb), error)) {
        std::error_code status_error;
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file(status_error) && file.size() > definition_suffix.size() &&
            file.ends_with(definition_suffix))
            names.push_back(file.substr(0, file.size() - definition_suffix.size()));
    }
    return names;
}

// Returns the first listed name that same_name accepts, spelled as stored, since the definition
// path has to be built from that spelling.
std::optional<std::string> find_gdb_mosaic(const std::filesystem::path& gdb, std::string_view name)
{
    for (std::string& stored : gdb_mosaic_names(gdb))
        if (same_name(stored, name)) return std::move(stored);
    return std::nullopt;
}

mosaic_definition read_mosaic_definition(const std::filesystem::path& file)
{
    CPLJSONDocument document;
    if (!document.Load(file.string())) throw std::runtime_error("cannot read the mosaic definition " + file.string());
    const CPLJSONObject root = document.GetRoot();
    mosaic_definition out;
    // A missing format_version reads as 0 and is refused below, as is a missing catalog or
    // band_count.
    out.format_version = root.GetInteger("format_version", 0);
    out.catalog = root.GetString("catalog");
    out.raster_field = root.GetString("raster_field", "Raster");
    out.srs_wkt = root.GetString("srs");
    out.bands = root.GetInteger("band_count", 0);
    out.pixel_type = root.GetInteger("pixel_type", -1);
    // "cell_size" is the width; definitions without a height have square cells.
    out.cell_width = root.GetDouble("cell_size", 0);
    out.cell_height = root.GetDouble("cell_size_y", out.cell_width);
    // An absent or null nodata leaves out.nodata empty, meaning the mosaic has no NoData value.
    if (const CPLJSONObject nodata = root.GetObj("nodata"); nodata.IsValid() &&
                                                             nodata.GetType() != CPLJSONObject::Type::Null)
        out.nodata = nodata.ToDouble();
    const CPLJSONObject rule = root.GetObj("rule");
    out.rule.method = rule.GetInteger("method", 0);
    // Defaults are method 0, operator 1 and ascending order when the rule lacks them.
    out.rule.operator_code = rule.GetInteger("operator", 1);
    out.rule.lock_ids = rule.GetString("lock_raster_ids");
    out.rule.order_field = rule.GetString("order_field");
    out.rule.order = read_order_value(rule);
    out.rule.ascending = rule.GetBool("ascending", true);
    const CPLJSONObject function = root.GetObj("function");
    out.function_name = function.GetString("name", "Mosaic");
    out.function_description = function.GetString("description");
    // The counts and codes are used as they stand (a grid of that many
    // bands is laid out at open), so what no raster could have is refused.
    if (out.format_version != 1 || out.catalog.empty() || out.bands < 1 || out.bands > max_mosaic_bands ||
        !is_pixel_type(out.pixel_type) || !(out.cell_width > 0) || !(out.cell_height > 0) ||
        !is_mosaic_method(out.rule.method) || !is_mosaic_operator(out.rule.operator_code))
        throw std::runtime_error("the mosaic definition " + file.string() + " is not one this host reads");
    return out;
}

// Writes every field, with nodata as null when there is none. Only a definition whose
// format_version is 1 can be read back.
void write_mosaic_definition(const std::filesystem::path& file, const mosaic_definition& definition)
{
    CPLJSONDocument document;
    CPLJSONObject root = document.GetRoot();
    root.Add("format_version", definition.format_version);
    root.Add("catalog", definition.catalog);
    root.Add("raster_field", definition.raster_field);
    root.Add("srs", definition.srs_wkt);
    root.Add("band_count", definition.bands);
    root.Add("pixel_type", int(definition.pixel_type));
    root.Add("cell_size", definition.cell_width);
    root.Add("cell_size_y", definition.cell_height);
    if (definition.nodata) root.Add("nodata", *definition.nodata);
    else root.AddNull("nodata");
    CPLJSONObject rule;
    rule.Add("method", int(definition.rule.method));
    rule.Add("operator", int(definition.rule.operator_code));
    rule.Add("lock_raster_ids", definition.rule.lock_ids);
    rule.Add("order_field", definition.rule.order_field);
    write_order_value(rule, definition.rule.order);
    rule.Add("ascending", definition.rule.ascending);
    root.Add("rule", rule);
    CPLJSONObject function;
    function.Add("name", definition.function_name);
    function.Add("description", definition.function_description);
    root.Add("function", function);
    if (!document.Save(file.string())) throw std::runtime_error("cannot write the mosaic definition " + file.string());
}

// The catalog name must equal layer exactly. Any other catalog, a missing file, or a definition
// that cannot be read or is refused gives nullopt instead of an error.
std::optional<std::string> mosaic_raster_field(const std::filesystem::path& gdb, std::string_view layer)
{
    // The catalog has the mosaic's stored name, so no listing is needed.
    const std::filesystem::path file = mosaic_definition_path(gdb, layer);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    try {
        mosaic_definition definition = read_mosaic_definition(file);
        if (definition.catalog != layer) return std::nullopt;
        return std::move(definition.raster_field);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace host
