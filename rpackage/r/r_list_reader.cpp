/*
 * Reads elements of an unowned list or character vector by position, and by name through names
 * read lazily with read_strings and searched linearly from the front.
 */
#include "r/r_list_reader.h"

#include "r/r_readers.h"

namespace tess::r {

SEXP r_list_reader::element(R_xlen_t i) const
{
    // A negative position returns null before any type test.
    if (!list_ || i < 0) return nullptr;
    if (TYPEOF(list_) == VECSXP && i < XLENGTH(list_)) return VECTOR_ELT(list_, i);
    if (TYPEOF(list_) == STRSXP && i < XLENGTH(list_)) return STRING_ELT(list_, i);
    return nullptr;
}

R_xlen_t r_list_reader::index_of(const std::string& name)
{
    // A list without names is asked again next time.
    if (!names_read_ && list_) names_read_ = read_strings(Rf_getAttrib(list_, R_NamesSymbol), names_);
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<R_xlen_t>(i);
    return -1;
}

SEXP r_list_reader::element_named(const std::string& name)
{
    const R_xlen_t i = index_of(name);
    return i < 0 ? nullptr : element(i);
}

} // namespace tess::r
