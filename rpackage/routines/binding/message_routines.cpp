// tess_error and tess_warning: act only when a host object is connected.
#include "routines/binding/message_routines.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "r/r_readers.h"
#include "entry/routines.h"

#include <vector>

namespace tess::r {

void send_host_message(SEXP text, bool is_error) noexcept
{
    try {
        std::vector<wide_string> parts;
        read_wide_strings(text, parts, false);
        wide_string joined;
        for (const wide_string& part : parts)
            joined += part;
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
