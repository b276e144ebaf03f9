/*
 * Collects R values into a VECSXP held by a preserved_sexp, so it survives between calls, with the
 * names kept aside in a std::vector until finish. append stores into the next slot and calls grow
 * when the list is full; grow copies the kept elements into a fresh list; finish trims the list to
 * the count and attaches the names.
 */
#include "r/r_list_builder.h"

#include "r/r_makers.h"
#include "r/r_text.h"
#include "r/variant_to_r.h"

#include <algorithm>

namespace tess::r {

r_list_builder::r_list_builder(size_t capacity)
    : capacity_(capacity), values_(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(capacity)))
{
}

SEXP r_list_builder::append(SEXP value, const char* name)
{
    if (name) names_.emplace_back(name);
    // Growth example: capacity 4 and count 4 give grow(4 + 1 + 1), six slots; capacity 0 gives
    // grow(1).
    if (count_ == capacity_) {
        protect_counter protect;
        // value is not inside the list yet, so it is protected while grow allocates the bigger
        // list.
        protect.protect(value);
        grow(count_ + count_ / 4 + 1);
    }
    SET_VECTOR_ELT(values_.get(), static_cast<R_xlen_t>(count_), value);
    ++count_;
    return value;
}

SEXP r_list_builder::append_variant(const VARIANT& value, const wide_string& name)
{
    const std::string utf8 = wide_to_utf8(name);
    return append(variant_to_r(value), utf8.c_str());
}

void r_list_builder::grow(size_t n)
{
    n = std::max<size_t>(n, 1);
    SEXP bigger = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n));
    const size_t kept = std::min(count_, n);
    for (size_t i = 0; i < kept; ++i)
        SET_VECTOR_ELT(bigger, static_cast<R_xlen_t>(i), VECTOR_ELT(values_.get(), static_cast<R_xlen_t>(i)));
    values_.assign(bigger);
    capacity_ = n;
    count_ = kept;
}

SEXP r_list_builder::finish()
{
    if (count_ != capacity_) grow(count_);
    SEXP list = values_.get();
    if (!names_.empty()) {
        SEXP current = Rf_getAttrib(list, R_NamesSymbol);
        if (current == R_NilValue || Rf_xlength(current) != Rf_xlength(list)) {
            // Names beyond the elements kept are dropped; missing ones read NA.
            std::vector<std::string> names(names_);
            names.resize(static_cast<size_t>(Rf_xlength(list)));
            protect_counter protect;
            Rf_setAttrib(list, R_NamesSymbol, protect.protect(make_strings(names)));
        }
    }
    return list;
}

} // namespace tess::r
