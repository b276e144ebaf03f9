// Text for the host's message window. It reaches the host on the host thread
// only: whatever thread sends it, the text travels through the host queue.
#pragma once

#include "r/r_api.h"

namespace tess::r {

// Queues the severity digit ('1' error, '2' warning) and every element of
// text (a character vector; anything else gives no elements), concatenated.
// NA reads "NA". A message that cannot be made for lack of memory is
// dropped; an element that cannot be read (a string marked "bytes", bytes
// that are not valid UTF-8) throws text_input_error before anything is
// queued.
void send_host_message(SEXP text, bool is_error);

} // namespace tess::r
