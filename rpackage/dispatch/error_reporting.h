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

// Empties the host-access library's error channel of this thread before a
// routine runs: a text an earlier call left unread is never this call's
// reason.
void forget_earlier_library_error() noexcept;

// Adds text to the pending error, one newline after what was there.
void append_pending_error(std::string_view text);

} // namespace tess::r
