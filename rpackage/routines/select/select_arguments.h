// What table.select asks of the dataset: its fields and named arguments read
// into the values dataset_object::select takes.
#pragma once

#include "r/r_api.h"
#include "sr_spec.h"
#include "wide_string.h"

#include <vector>

namespace tess::r {

struct select_request {
    std::vector<wide_string> fields;
    wide_string where_clause;
    // Only the selected rows of the layer or table view that was opened.
    bool selected = true;
    sr_spec sr;
    bool as_wkb = false;
    bool as_json = false;
    bool as_json_sr = false;
    // The argument keeps the spelling callers use: `dencify`.
    bool densify = true;

    // 1 WKB, 2 JSON, 3 JSON with its spatial reference, 0 coordinates or
    // shape buffers; the first flag set wins in that order.
    int geometry_format() const;
};

// Reads the named arguments (a pairlist or list) into request; an argument of
// the wrong type keeps its default. Returns the text to report for the first
// wrong type that is reported (selected, where_clause, asWKB, dencify in this
// order), or null; asJson and asJsonSR of the wrong type are ignored.
const char* read_select_arguments(SEXP arguments, select_request& request);

} // namespace tess::r
