// The debug-output sink shared by OutputDebugString and the message-box fallback.
#pragma once

#include "winc/types.h"

#include <string>

namespace winc::detail {

// To the in-process sink when one is set, else to WINC_DEBUG_OUTPUT (a file
// path or "stderr"), else nowhere. Safe in exit-time destructors.
void write_debug_output(const char* utf8);
bool debug_output_is_stderr();

// UTF-8 for diagnostics: a lone surrogate becomes U+FFFD instead of losing
// the whole text. NULL gives "".
std::string diagnostic_utf8(const char16_t* text);

} // namespace winc::detail
