// tess_error and tess_warning: act only when a host object is connected.
#include "routines/binding/message_routines.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "r/text_input.h"
#include "entry/routines.h"

namespace tess::r {

void send_host_message(SEXP text, bool is_error)
{
    // Shown to a person, NA reads "NA", as R prints it.
    wide_string joined;
    const R_xlen_t n = TYPEOF(text) == STRSXP ? XLENGTH(text) : 0;
    for (R_xlen_t i = 0; i < n; ++i) {
        SEXP element = STRING_ELT(text, i);
        if (element == NA_STRING)
            joined += u"NA";
        else
            joined += checked_element_wide(element, argument_context("text") + ", " + element_context(i));
    }
    try {
        queue_message message = queue_message::text_for_host(is_error ? '1' : '2', joined);
        call_dispatcher::instance().to_host.push(message);
    } catch (...) {
        // Out of memory: the text is lost, the routine still returns.
    }
}

namespace routines {

SEXP tess_error(SEXP text)
{
    if (current_host())
        send_host_message(text, true);
    return R_NilValue;
}

SEXP tess_warning(SEXP text)
{
    if (current_host())
        send_host_message(text, false);
    return R_NilValue;
}

} // namespace routines

} // namespace tess::r
