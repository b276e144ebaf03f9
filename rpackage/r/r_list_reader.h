// Read access to an R list (or character vector) by position and by name.
#pragma once

#include "r/r_api.h"

#include <string>
#include <vector>

namespace tess::r {

class r_list_reader {
public:
    // The list must stay protected while the reader is used.
    explicit r_list_reader(SEXP list) : list_(list) {}

    // Element i of a list or of a character vector; a null pointer for any
    // other type and for a position outside the vector.
    SEXP element(R_xlen_t i) const;
    // The position of the first name equal to name byte for byte, -1 when none.
    R_xlen_t index_of(const std::string& name);
    // element(index_of(name)).
    SEXP element_named(const std::string& name);

private:
    SEXP list_;
    bool names_read_ = false;
    std::vector<std::string> names_;
};

} // namespace tess::r
