/*
 * Checks, before and after a raster is written, that a GDAL driver keeps what it is given.
 * check_format_holds runs first: it tests the pixel type against special rules for JPEG and XYZ,
 * then the driver's declared creation data types and creation options, then the band_rules table
 * and NoData. check_copy_holds runs after a copy: it reopens the file read-only and compares the
 * band count, pixel types and NoData with the source. Every refusal is a std::runtime_error whose
 * text starts with the format's name. The helpers in the anonymous namespace build those texts and
 * read the driver's metadata.
 */
#include "rasters/format_capability.h"

#include "rasters/pixel_types.h"
#include "rasters/raster_format_names.h"

#include "stelmar/raster.h"

#include <cpl_minixml.h>
#include <gdal_priv.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace host {
namespace {

// A GDAL driver's description is its short name, such as "JPEG" or "XYZ". The band rules and
// special cases match this name exactly.
std::string_view short_name(const GDALDriver& driver) { return driver.GetDescription(); }

std::string cells_named(LONG pixel_type)
{
    static constexpr const char* names[] = {"1-bit",
                                            "2-bit",
                                            "4-bit",
                                            "8-bit unsigned",
                                            "8-bit signed",
                                            "16-bit unsigned",
                                            "16-bit signed",
                                            "32-bit unsigned",
                                            "32-bit signed",
                                            "32-bit float",
                                            "64-bit float",
                                            "complex 32-bit float",
                                            "complex 64-bit float",
                                            "complex 16-bit integer",
                                            "complex 32-bit integer"};
    // The table is indexed by the pixel type's code, so its order must follow the codes. For
    // example, 9 gives "32-bit float cells (pixel type 9)", and a code is_pixel_type rejects gives
    // "unknown cells (pixel type N)".
    const std::string name = is_pixel_type(pixel_type) ? names[pixel_type] : "unknown";
    return name + " cells (pixel type " + std::to_string(pixel_type) + ")";
}

// Band counts of the drivers that write fewer bands than they are given or
// give them another meaning (JPEG takes four bands as CMYK and reads three).
struct band_rule {
    std::string_view driver;
    bool (*holds)(int bands);
    const char* text;
};
// check_format_holds scans this table for a rule whose driver matches, and a driver not in the
// table has no band limit here. For example, a JPEG format given 4 bands fails with "... cannot
// hold 4 bands: it holds 1 or 3 bands".
constexpr band_rule band_rules[] = {
    {"XYZ", [](int bands) { return bands == 1; }, "1 band"},
    {"GIF", [](int bands) { return bands == 1; }, "1 band"},
    {"JPEG", [](int bands) { return bands == 1 || bands == 3; }, "1 or 3 bands"},
    {"PNG", [](int bands) { return bands <= 4; }, "at most 4 bands"},
};

// Matches `word` against the whitespace-separated items of `words`, exactly and case-sensitively.
// This suits the driver's space-separated list of creation data types.
bool listed(const char* words, std::string_view word)
{
    std::istringstream list(words);
    for (std::string item; list >> item;)
        if (item == word) return true;
    return false;
}

// Lets a unique_ptr free a parsed XML tree with CPLDestroyXMLNode, so takes_option releases the
// tree on every return.
struct xml_tree_deleter {
    void operator()(CPLXMLNode* root) const { CPLDestroyXMLNode(root); }
};

// Whether the driver's creation option list names `option`.
bool takes_option(GDALDriver& driver, std::string_view option)
{
    const char* list = driver.GetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST);
    if (list == nullptr) return false;
    std::unique_ptr<CPLXMLNode, xml_tree_deleter> tree(CPLParseXMLString(list));
    const CPLXMLNode* options = tree ? CPLGetXMLNode(tree.get(), "=CreationOptionList") : nullptr;
    // Only direct Option children of the CreationOptionList root are scanned, and their names
    // compare case-insensitively through EQUAL. A list that fails to parse, or has no such root,
    // names nothing.
    for (const CPLXMLNode* node = options ? options->psChild : nullptr; node != nullptr; node = node->psNext)
        if (node->eType == CXT_Element && EQUAL(node->pszValue, "Option") &&
            EQUAL(CPLGetXMLValue(node, "name", ""), std::string(option).c_str()))
            return true;
    return false;
}

// The checks run from most specific to most general, and the first failure throws. The JPEG and
// XYZ rules come first, then the driver's listed data types, then the marking option. For that
// option, only its text before '=' is looked up, so a text like NBITS=4 is checked as NBITS.
void check_pixel_type(const std::string& format, GDALDriver& driver, LONG pixel_type)
{
    const std::string_view name = short_name(driver);
    const std::string refusal = format + " cannot hold " + cells_named(pixel_type);
    // JPEG's 16-bit form keeps 12 bits of each cell.
    if (name == "JPEG" && pixel_type != stelmar::pixel_type::u8)
        throw std::runtime_error(refusal + ": it holds 8-bit unsigned cells only");
    // XYZ writes one number a cell as text and reads fractions back as
    // 32-bit floats.
    if (name == "XYZ" && (pixel_type == stelmar::pixel_type::f64 || is_complex_type(pixel_type)))
        throw std::runtime_error(refusal + ": it holds one number a cell, read back as a 32-bit float at most");
    // A driver that lists no creation data types is not checked here. The name compared is the
    // GDAL type the cells are stored as (storage_type), not the pixel type itself.
    if (const char* types = driver.GetMetadataItem(GDAL_DMD_CREATIONDATATYPES))
        if (!listed(types, GDALGetDataTypeName(storage_type(pixel_type))))
            throw std::runtime_error(refusal + ": it holds " + types + " cells");
    // 1- to 4-bit and signed 8-bit cells are bytes marked by an option;
    // without it the cells read back as 8-bit unsigned ones.
    if (const auto option = storage_option(pixel_type))
        if (!takes_option(driver, option->substr(0, option->find('='))))
            throw std::runtime_error(refusal + ": it stores them as 8-bit unsigned cells");
}

// Uses 17 significant digits so distinct doubles print distinctly. For example, 0.1 prints as
// 0.10000000000000001.
std::string nodata_text(double value)
{
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// NoData values compare by value, except that NaN, which never equals itself, is taken to match
// NaN.
bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Closes through GDALClose, so the dataset opened in check_copy_holds is closed on every throw.
struct dataset_closer {
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};

} // namespace

// Only XYZ is taken to drop NoData here. For any other driver, the read-back in check_copy_holds
// is what finds a NoData value that was lost.
bool format_holds_nodata(const GDALDriver& driver) { return short_name(driver) != "XYZ"; }

void check_format_holds(const std::string& format, GDALDriver& driver, LONG pixel_type, int bands, bool nodata)
{
    // The pixel type is checked first, so a format that fails on both cells and bands reports the
    // cells.
    check_pixel_type(format, driver, pixel_type);
    for (const band_rule& rule : band_rules)
        if (rule.driver == short_name(driver) && !rule.holds(bands))
            throw std::runtime_error(format + " cannot hold " + std::to_string(bands) + " bands: it holds " +
                                     rule.text);
    if (nodata && !format_holds_nodata(driver)) throw std::runtime_error(format + " cannot hold NoData");
}

void check_copy_holds(GDALDriver& driver, GDALDataset& source, const std::filesystem::path& copy,
                      const std::string& warning)
{
    // The format name used in messages comes from the copy's file name. GDAL's warning, when there
    // is one, is appended in parentheses to every message.
    const std::string format = format_for_file(copy);
    const std::string said = warning.empty() ? "" : " (" + warning + ")";
    // The copy is reopened as a reader would open it, so the comparison is against what the file
    // really kept rather than what the driver was handed.
    std::unique_ptr<GDALDataset, dataset_closer> stored(
        GDALDataset::Open(copy.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!stored) throw std::runtime_error("cannot read back " + copy.string() + said);
    const int bands = source.GetRasterCount();
    if (stored->GetRasterCount() != bands)
        throw std::runtime_error(format + " cannot hold " + std::to_string(bands) + " bands: it stored " +
                                 std::to_string(stored->GetRasterCount()) + said);
    // A driver that lists no cell types (XYZ) records none: it reads cells
    // back as the smallest type that holds their values.
    const bool typed = driver.GetMetadataItem(GDAL_DMD_CREATIONDATATYPES) != nullptr;
    // GDAL numbers bands from 1. Both datasets have `bands` bands here, since a mismatched count
    // has already thrown.
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBand& given = *source.GetRasterBand(b);
        GDALRasterBand& kept = *stored->GetRasterBand(b);
        const LONG type = pixel_type_of(given);
        if (typed && pixel_type_of(kept) != type)
            throw std::runtime_error(format + " cannot hold " + cells_named(type) + ": it stored " +
                                     cells_named(pixel_type_of(kept)) + said);
        // NoData must match both ways: a value the source has must come back equal, and the copy
        // must not gain a value the source lacked.
        int has_given = 0, has_kept = 0;
        const double nodata = given.GetNoDataValue(&has_given);
        const double stored_nodata = kept.GetNoDataValue(&has_kept);
        if (has_given && (!has_kept || !same_value(nodata, stored_nodata)))
            throw std::runtime_error(format + " cannot hold the NoData value " + nodata_text(nodata) + said);
        if (!has_given && has_kept)
            throw std::runtime_error(format + " stored a NoData value (" + nodata_text(stored_nodata) +
                                     ") the raster does not have" + said);
    }
}

} // namespace host
