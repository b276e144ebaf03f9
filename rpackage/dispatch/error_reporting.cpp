/*
 * Collects or raises routine failures. In process, texts accumulate in the dispatcher's pending
 * error, separated by newlines; standalone, report_error throws instead. Library error text comes
 * from the host's last_error, which empties the text when it is read.
 */
#include "dispatch/error_reporting.h"

#include "dispatch/call_dispatcher.h"
#include "entry/library_state.h"
#include "r/r_error.h"
#include "r/r_text.h"

#include <string>

namespace tess::r {

void append_pending_error(std::string_view text)
{
    std::string& pending = call_dispatcher::instance().pending_error;
    if (!pending.empty())
        pending.push_back('\n');
    pending.append(text);
}

SEXP report_error(const char* text, SEXP value)
{
    if (!in_process)
        throw r_error(text ? text : "");
    append_pending_error(text ? text : "");
    return value;
}

// Reading the text is what empties the channel; the result itself is discarded.
void forget_unread_library_error() noexcept
{
    try {
        if (host) host->last_error();
    } catch (...) {
        // No memory to copy the text out: it stays, as before.
    }
}

SEXP report_library_error(const char* fallback)
{
    const std::string text = host ? wide_to_utf8(host->last_error()) : std::string();
    return report_error(text.empty() ? fallback : text.c_str(), R_NilValue);
}

} // namespace tess::r
