#include "r/r_warning.h"

#include "r/r_api.h"
#include "r/r_safely.h"

namespace tess::r {

void raise_r_warning(const std::string& text)
{
    const char* message = text.c_str();
    r_safely([message]() -> SEXP {
        Rf_warning("%s", message);
        return R_NilValue;
    });
}

} // namespace tess::r
