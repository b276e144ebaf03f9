/*
 * Raises an R warning from C++ code: Rf_warning runs under R_tryCatchError, so when R turns the
 * warning into an error the handler copies its message and raise_r_warning throws r_error rather
 * than letting R jump.
 */
#include "r_warning.h"

#include "r_api.h"
#include "r_error.h"

namespace tess::r {
namespace {

struct raised_error {
    bool raised = false;
    std::string message;
};

SEXP warn_body(void* text)
{
    Rf_warning("%s", static_cast<const std::string*>(text)->c_str());
    return R_NilValue;
}

// Runs inside R's handler: only copies the message out.
SEXP keep_message(SEXP condition, void* data)
{
    auto* error = static_cast<raised_error*>(data);
    error->raised = true;
    error->message = "warning turned into an error";
    // An R condition is a list whose first element is its message; without one the fixed text
    // stays.
    if (TYPEOF(condition) == VECSXP && XLENGTH(condition) > 0) {
        SEXP text = VECTOR_ELT(condition, 0);
        if (TYPEOF(text) == STRSXP && XLENGTH(text) > 0) error->message = Rf_translateCharUTF8(STRING_ELT(text, 0));
    }
    return R_NilValue;
}

} // namespace

void raise_r_warning(const std::string& text)
{
    raised_error error;
    R_tryCatchError(warn_body, const_cast<std::string*>(&text), keep_message, &error);
    if (error.raised) throw r_error(error.message);
}

} // namespace tess::r
