// A .Call routine for bench/select_bench.R: the selection that table.select
// makes, through the host-access library that the R package already loaded
// into the process, with its records freed instead of turned into R values.
// The R benchmark times it beside table.select, so that what R's conversion
// adds is measured in the same process and the same run.
//
//   .Call("select_probe", library, path, fields, format)
//     library  the host-access library file the package loaded
//     path     the dataset, as dataset.open takes it
//     fields   character vector, the names table.select is given
//     format   0 coordinates, 1 WKB
//   -> the rows of the first column; an R error when nothing is selected.
#include "column_record.h"
#include "selected_records.h"
#include "dataset_object.h"
#include "host_api.h"

#include "winc/propvariant.h"
#include "winc/text.h"

#include <R.h>
#include <Rinternals.h>
#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

using tess::bench::free_records;
using tess::bench::rows_of;

// The library is the package's, already loaded and bound: dlopen finds it
// and `api` gives the same host interface.
tess::host_api* host_of(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    auto entry = handle ? reinterpret_cast<tess::api_function>(dlsym(handle, "api")) : nullptr;
    return entry ? entry(false) : nullptr;
}

// The rows selected, or null after putting the reason in `failure`. Every
// C++ object is gone before the caller raises an R error.
double probe(SEXP library, SEXP path, SEXP fields, int geometry_format, const char*& failure)
{
    tess::host_api* host = host_of(CHAR(STRING_ELT(library, 0)));
    if (!host) {
        failure = "the host-access library is not loaded";
        return -1;
    }
    std::vector<tess::wide_string> names;
    for (R_xlen_t i = 0; i < XLENGTH(fields); ++i) names.push_back(winc::utf8_to_utf16(CHAR(STRING_ELT(fields, i))));
    tess::dataset_object* object = host->open_dataset(winc::utf8_to_utf16(CHAR(STRING_ELT(path, 0))));
    if (!object) {
        failure = "cannot open the dataset";
        return -1;
    }
    std::vector<tess::column_record*> records = object->select(names, u"", false, {}, false, geometry_format);
    object->destroy(1);
    const double rows = records.empty() ? -1 : rows_of(*records[0]);
    free_records(records);
    if (rows < 0) failure = "nothing selected";
    return rows;
}

} // namespace

extern "C" __attribute__((visibility("default"))) SEXP select_probe(SEXP library, SEXP path, SEXP fields, SEXP format)
{
    if (!Rf_isString(library) || !Rf_isString(path) || !Rf_isString(fields) || Rf_length(library) != 1 ||
        Rf_length(path) != 1)
        Rf_error("select_probe: library, path and fields must be text");
    const char* failure = nullptr;
    const double rows = probe(library, path, fields, Rf_asInteger(format), failure);
    if (failure) Rf_error("select_probe: %s", failure);
    return Rf_ScalarReal(rows);
}
