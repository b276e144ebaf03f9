// How a routine reports a failure. In standalone R the text becomes an R
// error, raised by the routine's outermost frame once everything below it has
// been destroyed. In process no R error may be raised on the host thread, so
// the text is collected and reaches R as .tess_err after the hand-off.
#pragma once

#include "r/r_api.h"

#include <string_view>

namespace tess::r {

// Standalone R: throws r_error with the UTF-8 text (it never returns). In
// process: appends the text to the pending error (a newline between texts)
// and returns value.
SEXP report_error(const char* text, SEXP value);

// The host-access library's last error text of this thread (reading it
// empties it) through report_error with R NULL, or fallback when there is
// none.
SEXP report_library_error(const char* fallback);

// Empties the host-access library's error channel of this thread.
void forget_unread_library_error() noexcept;

// Held by every routine's frames: when the routine is done, on this thread,
// a text it left unread in the channel is dropped, so that it is never a
// later call's reason.
class unread_library_error_sweep {
public:
    unread_library_error_sweep() = default;
    ~unread_library_error_sweep() { forget_unread_library_error(); }
    unread_library_error_sweep(const unread_library_error_sweep&) = delete;
    unread_library_error_sweep& operator=(const unread_library_error_sweep&) = delete;
};

// Adds text to the pending error, one newline after what was there.
void append_pending_error(std::string_view text);

} // namespace tess::r
