#include "r/sr_argument.h"

#include "r/r_readers.h"

#include <cmath>
#include <limits>

namespace tess::r {

sr_spec parse_sr_argument(SEXP x)
{
    sr_spec result;
    if (!x) return result;
    // list(text, wkid): the WKID wins; without one the first element is used
    // (a text in the second place is then dropped).
    if (TYPEOF(x) == VECSXP && XLENGTH(x) == 2) {
        sr_spec second = parse_sr_argument(VECTOR_ELT(x, 1));
        if (second.wkid != 0) return second;
        return parse_sr_argument(VECTOR_ELT(x, 0));
    }
    if (TYPEOF(x) == INTSXP && XLENGTH(x) > 0) {
        result.wkid = INTEGER(x)[0];
        return result;
    }
    if (TYPEOF(x) == REALSXP && XLENGTH(x) > 0) {
        const double v = REAL(x)[0];
        if (v == std::trunc(v) && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            result.wkid = static_cast<int32_t>(v);
        return result;
    }
    if (read_wide_string(x, result.text)) {
        // The host's WKT quotes with double quotes; R users often write single.
        for (char16_t& c : result.text)
            if (c == u'\'') c = u'"';
    }
    return result;
}

} // namespace tess::r
