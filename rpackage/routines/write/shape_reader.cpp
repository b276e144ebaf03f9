/*
 * Turns the geometry description of tess_write (shape_info's named entries type, hasZ, hasM, WKID
 * and WKT) and the coords argument into a shape_spec, then gives out one row's geometry at a time.
 * init must run first: it sets the Z and M flags, the row count and where coordinates come from.
 * For points that is a double matrix, a list of double columns, or names of data columns; for
 * other types it is a list of per-row raw buffers. point and arrange both order values through
 * xyzm; shape reads the row's element of source_. Faults go through report_error and come back as
 * E_FAIL.
 */
#include "routines/write/shape_reader.h"

#include "dispatch/error_reporting.h"
#include "r/r_readers.h"
#include "r/r_warning.h"
#include "r/text_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tess::r {
namespace {

// Marks a Z or M the geometry lacks, and a coordinate that arrange was not given.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// Each key's value is its index in key_names, so key_count also sizes the entries table in init.
enum shape_key { type_key, has_z_key, has_m_key, wkid_key, wkt_key, key_count };
constexpr const char* key_names[key_count] = {"type", "hasZ", "hasM", "WKID", "WKT"};

// A list's element, or a character vector's string element.
SEXP element_of(SEXP x, R_xlen_t i)
{
    // Other types give nullptr, which init turns into R_NilValue so a repeated name is still
    // caught.
    if (TYPEOF(x) == VECSXP || TYPEOF(x) == EXPRSXP) return VECTOR_ELT(x, i);
    if (TYPEOF(x) == STRSXP) return STRING_ELT(x, i);
    return nullptr;
}

// Where a text of shape_info was found, for its refusal.
std::string entry_context(shape_key key)
{
    // For example "shape_info" context followed by ", entry 'WKT'".
    return argument_context("shape_info") + ", entry '" + key_names[key] + "'";
}

// read_bool's result is dropped, so a missing or unreadable flag reads as false.
bool read_flag(SEXP x)
{
    bool flag = false;
    read_bool(x, flag);
    return flag;
}

// Reports first, then gives E_FAIL so a caller can return the result directly.
HRESULT fail(const char* text)
{
    report_error(text, R_NilValue);
    return E_FAIL;
}

// x, y, then the third and fourth values where the geometry has Z or M: the
// third is Z when there is Z, else M; the fourth is M.
template <class Value>
std::vector<double> xyzm(bool has_z, bool has_m, Value value)
{
    // With has_z false and has_m true, value(2) lands in out[3] and out[2] stays NaN: {x, y, NaN,
    // m}.
    std::vector<double> out{value(0), value(1), no_value, no_value};
    if (has_z) out[2] = value(2);
    if (has_m) out[3] = value(has_z ? 3 : 2);
    return out;
}

} // namespace

HRESULT shape_reader::init(SEXP coords, SEXP shape_info)
{
    // A missing description means no geometry (1), not an error.
    if (!coords || !shape_info || coords == R_NilValue || shape_info == R_NilValue) return 1;

    std::vector<std::string> names;
    reading_within(argument_context("shape_info") + ", names",
                   [&] { return read_strings(Rf_getAttrib(shape_info, R_NamesSymbol), names); });
    SEXP entries[key_count] = {};
    for (size_t i = 0; i < names.size(); ++i) {
        const auto* key = std::find(std::begin(key_names), std::end(key_names), names[i]);
        // k is key_count when the name is not one of key_names.
        const auto k = static_cast<size_t>(key - std::begin(key_names));
        // Only the first entry of a known name is kept; an unknown name and a repeat of a known
        // one both warn.
        if (k < key_count && !entries[k]) {
            entries[k] = element_of(shape_info, static_cast<R_xlen_t>(i));
            // A known name of a vector of another type names nothing, but it
            // was known: a second one still warns.
            if (!entries[k]) entries[k] = R_NilValue;
        } else {
            raise_r_warning("unknown shape_info field '" + names[i] + "'");
        }
    }

    std::string type;
    const bool typed = reading_within(entry_context(type_key), [&] { return read_utf8_string(entries[type_key], type); });
    // An unreadable or empty type gives no geometry, and the Z, M and WKID entries are then never
    // read.
    if (!typed || type.empty()) return 1;
    has_z_ = read_flag(entries[has_z_key]);
    has_m_ = read_flag(entries[has_m_key]);

    // The flags are read before this point because dimensions() depends on them.
    if (type == "Point") {
        point_ = true;
        if (const HRESULT hr = read_point_coordinates(coords); hr != S_OK) return hr;
    } else if (type == "Polygon" || type == "Polyline") {
        if (!Rf_isVectorList(coords)) return fail("'shape' shoud be list");
        // Only the first element of the coords list is used; its elements are the per-row shapes.
        source_ = XLENGTH(coords) > 0 ? VECTOR_ELT(coords, 0) : R_NilValue;
        rows_ = safe_length(source_);
    } else {
        source_ = coords;
        rows_ = safe_length(coords);
    }

    shape_.geometry_spec = type;
    // For example "Polyline:Z:M".
    if (has_z_) shape_.geometry_spec += ":Z";
    if (has_m_) shape_.geometry_spec += ":M";

    // wkid stays 0 when the entry is absent or unreadable; below 1 the WKT text is used instead.
    int wkid = 0;
    read_int(entries[wkid_key], wkid);
    shape_.sr.wkid = wkid;
    if (wkid < 1) {
        wide_string wkt;
        reading_within(entry_context(wkt_key), [&] { return read_wide_string(entries[wkt_key], wkt); });
        std::replace(wkt.begin(), wkt.end(), u'\'', u'"');
        shape_.sr.text = std::move(wkt);
    }
    return S_OK;
}

HRESULT shape_reader::read_point_coordinates(SEXP coords)
{
    const size_t n = dimensions();
    if (Rf_isMatrix(coords)) {
        if (TYPEOF(coords) != REALSXP) return fail("expected type of double for shape list");
        SEXP dim = Rf_getAttrib(coords, R_DimSymbol);
        if (Rf_length(dim) != 2) return fail("dimention != 2");
        // R matrices are column-major, so column j starts j * rows values in; in a 5 x 3 matrix,
        // column 2 starts at offset 10.
        const R_xlen_t rows = INTEGER(dim)[0];
        if (static_cast<size_t>(INTEGER(dim)[1]) != n) {
            if (n == 4) return fail("incorrect structue. matrix with 4 columns expected");
            if (n == 3) return fail("incorrect structue. matrix with 3 columns expected");
            return fail("incorrect structue. matrix with 2 columns expected");
        }
        for (size_t j = 0; j < n; ++j) coordinates_[j] = REAL(coords) + static_cast<R_xlen_t>(j) * rows;
        rows_ = rows;
        matrix_ = true;
        return S_OK;
    }
    if (Rf_isVectorList(coords)) {
        // A list longer than n is accepted and its extra elements are ignored; every column must
        // be as long as the first.
        if (static_cast<size_t>(XLENGTH(coords)) < n) return fail("incorrect list size for Point geometry");
        const R_xlen_t rows = safe_length(VECTOR_ELT(coords, 0));
        for (size_t j = 0; j < n; ++j) {
            SEXP column = VECTOR_ELT(coords, static_cast<R_xlen_t>(j));
            if (TYPEOF(column) != REALSXP) return fail("expected type of double for shape list");
            if (XLENGTH(column) != rows) return fail("lists are not same sizes");
            coordinates_[j] = REAL(column);
        }
        rows_ = rows;
        return S_OK;
    }
    // Names of data columns: rows_ stays 0 and coordinates_ stays null, so point() gives empty and
    // tess_write uses arrange instead.
    if (Rf_isValidString(coords)) {
        std::vector<wide_string> names;
        const bool named = reading_within(argument_context("coords"), [&] { return read_wide_strings(coords, names, false); });
        if (!named) return fail("for Point geometry 'shape' shoud be matrix or list");
        if (names.size() < n) return fail("incorrect reference fields for Point geometry");
        reference_names_ = std::move(names);
        return S_OK;
    }
    return fail("for Point geometry 'shape' shoud be matrix or list");
}

std::vector<double> shape_reader::point(R_xlen_t row) const
{
    // coordinates_[0] is null when the coordinates come from referenced columns.
    if (!point_ || !coordinates_[0] || row < 0 || row >= rows_) return {};
    return xyzm(has_z_, has_m_, [&](size_t j) { return coordinates_[j][row]; });
}

std::vector<double> shape_reader::arrange(const std::vector<double>& values) const
{
    // A value missing past the end of values becomes NaN.
    return xyzm(has_z_, has_m_, [&](size_t j) { return j < values.size() ? values[j] : no_value; });
}

std::vector<uint8_t> shape_reader::shape(R_xlen_t row) const
{
    // Past the end of the list (more data rows than shapes): an empty
    // geometry, as for points.
    if (row < 0 || row >= rows_) return {};
    SEXP element = source_;
    // A list or character vector gives a per-row element; any other source is used as is for every
    // row.
    if (TYPEOF(source_) == VECSXP || TYPEOF(source_) == EXPRSXP || TYPEOF(source_) == STRSXP)
        element = element_of(source_, row);
    else if (TYPEOF(source_) == RAWSXP)
        element = nullptr; // one buffer is not a list of per-row buffers
    // A numeric element gives an empty geometry, not an error.
    if (element == R_NilValue || (element && Rf_isNumeric(element))) return {};
    std::vector<uint8_t> bytes;
    if (element && read_raw_vector(element, bytes)) return bytes;
    report_error("unknown structure", R_NilValue);
    return {};
}

} // namespace tess::r
