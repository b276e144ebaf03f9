// tess_write: a data frame, with or without geometry, into a new table or
// feature class through the host-access library's table writer.
#include "r/absolute_path.h"
#include "routines/write/column_reader.h"
#include "routines/write/data_rows.h"
#include "routines/write/overwrite_target.h"
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "r/named_args.h"
#include "r/r_readers.h"
#include "r/text_input.h"
#include "r/r_warning.h"
#include "entry/routines.h"
#include "routines/write/shape_reader.h"

#include "winc/atl.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tess::r {
namespace {

struct writer_deleter {
    void operator()(table_writer* writer) const { writer->destroy(1); }
};
using writer_holder = std::unique_ptr<table_writer, writer_deleter>;
using reader_list = std::vector<std::unique_ptr<column_reader>>;

// The data frame's columns as tess_write sees them.
struct data_columns {
    SEXP list = R_NilValue;
    std::vector<wide_string> names;
    R_xlen_t rows = 0;
};

// False for a value that is neither a list nor NULL.
bool read_data_columns(SEXP data, R_xlen_t shape_rows, data_columns& out)
{
    if (data == R_NilValue) {
        out.rows = shape_rows;
        return true;
    }
    if (TYPEOF(data) != VECSXP) return false;
    out.list = data;
    const R_xlen_t n = XLENGTH(data);
    std::vector<wide_string> names;
    // An NA name is no name.
    reading_within(argument_context("data") + ", names",
                   [&] { return read_wide_strings(Rf_getAttrib(data, R_NamesSymbol), names, true); });
    out.names.resize(static_cast<size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        out.names[k] = k < names.size() && !names[k].empty() ? names[k] : u"data";
        out.rows = std::max(out.rows, safe_length(VECTOR_ELT(data, i)));
    }
    if (const std::optional<R_xlen_t> frame_rows = data_frame_rows(data)) out.rows = *frame_rows;
    return true;
}

// A value that is missing or does not convert gives NaN.
double coordinate_value(const column_reader& reader, R_xlen_t row)
{
    CComVariant value;
    reader.value(row, &value);
    CComVariant number;
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8)) || number.vt != VT_R8)
        return std::numeric_limits<double>::quiet_NaN();
    return number.dblVal;
}

} // namespace

namespace routines {

SEXP tess_write(SEXP path_arg, SEXP args)
{
    wide_string path;
    if (!read_wide_argument(path_arg, "path", path)) return report_error("incorrect type, argument: path", R_NilValue);
    if (path.empty()) return report_error("incorrect argument: path", R_NilValue);
    path = absolute_path(path);

    named_args named = named_args_from_pairlist(args);
    bool simplify = false;
    bool overwrite = false;
    SEXP shape_info = nullptr;
    SEXP data = nullptr;
    SEXP coords = nullptr;
    try {
        named.require(named_arg{&simplify, "simplify"}, false);
        named.require(named_arg{&shape_info, "shape_info"}, false);
        named.require(named_arg{&data, "data"}, false);
        named.require(named_arg{&coords, "coords"}, false);
        named.require(named_arg{&overwrite, "overwrite"}, false);
    } catch (const std::logic_error& e) {
        return report_error(e.what(), R_NilValue);
    }
    if (!host) return report_error("unknown error", R_NilValue);

    // What overwrite replaces is deleted only once everything else was read
    // and accepted, just before the new dataset is made.
    const bool replacing = host->dataset_exists(path);
    if (replacing && !overwrite) return report_error("dataset already exists", R_NilValue);

    // A shape error ends the call here also in process, before anything is
    // created from a half-read description.
    shape_reader shapes;
    const HRESULT described = shapes.init(coords, shape_info);
    if (FAILED(described)) return R_NilValue;
    const bool geometry = described == S_OK;

    data_columns columns;
    if (!read_data_columns(data, shapes.rows(), columns)) return report_error("unsupported datat type", R_NilValue);
    if (const std::string mismatch = column_length_mismatch(data, columns.names, columns.rows, geometry);
        !mismatch.empty())
        return report_error(mismatch.c_str(), R_NilValue);
    const std::vector<wide_string>& reference_names = shapes.reference_names();
    if (geometry && reference_names.empty() && columns.rows != shapes.rows())
        raise_r_warning("length of shape != data.frame length");

    if (replacing) {
        if (!references_name_written_columns(columns.list, columns.names, reference_names, geometry))
            return report_error("incorrect coords field refrence", R_NilValue);
        const std::string refused = overwrite_refusal(*host, path, geometry);
        if (!refused.empty()) return report_error(refused.c_str(), R_NilValue);
        if (!host->delete_dataset(path))
            return report_error(
                "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument",
                R_NilValue);
    }

    // The lookups of dataset_exists may have left the host's text of a path
    // not found; it must not become create_table's reason.
    host->last_error();
    writer_holder writer(host->create_table(path, shapes.spec(), simplify));
    if (!writer) return report_library_error("unknown error");

    // Destroyed before the writer.
    reader_list readers;
    std::vector<const column_reader*> coordinate_readers(reference_names.size(), nullptr);
    for (size_t i = 0; i < columns.names.size(); ++i) {
        const wide_string& name = columns.names[i];
        if (is_host_shape_column(name, geometry)) continue;
        auto reader = make_column_reader(writer.get(), VECTOR_ELT(columns.list, static_cast<R_xlen_t>(i)), name);
        if (!reader) {
            raise_r_warning("unsupported data.field column type");
            continue;
        }
        const auto named_here = std::find(reference_names.begin(), reference_names.end(), name);
        if (named_here != reference_names.end()) {
            const auto k = static_cast<size_t>(named_here - reference_names.begin());
            if (!coordinate_readers[k]) coordinate_readers[k] = reader.get();
        }
        readers.push_back(std::move(reader));
    }
    if (std::find(coordinate_readers.begin(), coordinate_readers.end(), nullptr) != coordinate_readers.end())
        return report_error("incorrect coords field refrence", R_NilValue);

    if (!writer->create()) return report_library_error("unknown error");

    std::vector<double> coordinates(coordinate_readers.size());
    for (R_xlen_t row = 0; row < columns.rows; ++row) {
        for (const auto& reader : readers) {
            if (reader->field() < 0) continue;
            CComVariant value;
            reader->value(row, &value);
            if (!writer->set_value(reader->field(), &value)) return report_library_error("insert row value failed");
        }
        if (geometry) {
            // A row whose geometry was refused must not be stored: the row
            // buffer would still hold the previous row's shape.
            bool placed = false;
            if (!shapes.is_point()) {
                placed = writer->insert_shape(shapes.shape(row));
            } else if (coordinate_readers.empty()) {
                placed = writer->insert_point(shapes.point(row));
            } else {
                for (size_t k = 0; k < coordinate_readers.size(); ++k)
                    coordinates[k] = coordinate_value(*coordinate_readers[k], row);
                placed = writer->insert_point(shapes.arrange(coordinates));
            }
            if (!placed) return report_library_error("insert row value failed");
        }
        if (!writer->store_row()) return report_library_error("insert row failed");
    }

    const std::string* warning = writer->last_error();
    const std::string writer_warning = warning ? *warning : std::string();
    if (void* extra = writer->close()) static_cast<table_writer*>(extra)->destroy(1);
    // After the close: where warnings are errors this one ends the call, and
    // the rows must be in by then.
    if (!writer_warning.empty()) raise_r_warning(writer_warning);
    // Rows still buffered when the writer closed may have failed to reach
    // the dataset.
    if (writer->rows_lost()) return report_library_error("insert row failed");
    return R_NilValue;
}

} // namespace routines
} // namespace tess::r
