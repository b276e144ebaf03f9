// Text for the host's message window. It reaches the host on the host thread
// only: whatever thread sends it, the text travels through the host queue.
#pragma once

#include "r/r_api.h"

namespace tess::r {

// Queues the severity digit ('1' error, '2' warning) and every element of
// text (a character vector; anything else gives no elements), concatenated.
// Never fails: a message that cannot be made is dropped.
void send_host_message(SEXP text, bool is_error) noexcept;

} // namespace tess::r
