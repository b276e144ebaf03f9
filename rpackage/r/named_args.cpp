/*
 * Gives each argument type its reader and builds the name-to-value map from R's dots, which come
 * as a pairlist or a list. take looks a name up and erases it on request. That is how require and
 * find leave behind only the arguments nobody read.
 */
#include "r/named_args.h"

#include "r/r_readers.h"

#include <string>

namespace tess::r {

bool read_named_value(SEXP x, wide_string& out) { return read_wide_string(x, out); }
bool read_named_value(SEXP x, double& out) { return read_double(x, out); }
bool read_named_value(SEXP x, int& out) { return read_int(x, out); }
bool read_named_value(SEXP x, bool& out) { return read_bool(x, out); }
bool read_named_value(SEXP x, std::vector<int>& out) { return read_int_vector(x, out); }
bool read_named_value(SEXP x, std::vector<double>& out) { return read_real_vector(x, out); }
bool read_named_value(SEXP x, std::vector<uint8_t>& out) { return read_raw_vector(x, out); }
bool read_named_value(SEXP x, sr_spec& out) { return read_sr_spec(x, out); }

// Any non-null value is accepted as it is; only a C null pointer is refused.
bool read_named_value(SEXP x, SEXP& out)
{
    if (!x) return false;
    out = x;
    return true;
}

SEXP named_args::take(const char* name, bool remove)
{
    auto it = entries_.find(name);
    // Null marks absence, which require reports as a missing argument and find as arg_absent.
    if (it == entries_.end()) return nullptr;
    SEXP value = it->second;
    if (remove) entries_.erase(it);
    return value;
}

named_args named_args_from_pairlist(SEXP pairlist)
{
    named_args args;
    // A C null pointer gives an empty map, as R NULL does through the loop below.
    if (!pairlist) return args;
    // A list made by list(...) is read the same way as the pairlist.
    if (TYPEOF(pairlist) == VECSXP) {
        SEXP names = Rf_getAttrib(pairlist, R_NamesSymbol);
        for (R_xlen_t i = 0; i < XLENGTH(pairlist); ++i) {
            // With no names attribute, or an NA or empty name, the key falls back to the element's
            // position.
            const char* name = TYPEOF(names) == STRSXP && STRING_ELT(names, i) != NA_STRING
                                   ? CHAR(STRING_ELT(names, i))
                                   : "";
            // For list(1, b = 2) the keys are "0" and "b". A later name equal to an earlier
            // position replaces that entry.
            args.set(*name ? std::string(name) : std::to_string(i), VECTOR_ELT(pairlist, i));
        }
        return args;
    }
    size_t position = 0;
    // The loop stops at the first cell that is neither a pair nor a language cell, so an improper
    // tail is ignored.
    for (SEXP cell = pairlist; cell != R_NilValue && (TYPEOF(cell) == LISTSXP || TYPEOF(cell) == LANGSXP);
         cell = CDR(cell), ++position) {
        SEXP tag = TAG(cell);
        std::string key = tag != R_NilValue && TYPEOF(tag) == SYMSXP ? std::string(CHAR(PRINTNAME(tag)))
                                                                      : std::to_string(position);
        args.set(key, CAR(cell));
    }
    return args;
}

} // namespace tess::r
