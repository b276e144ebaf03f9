// The calling thread's COM error object as the library's error channel: the
// operations write their failure text into it and last_error takes it out.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

namespace tess {

// Installs a new error object describing `text` (null: no description) as the
// calling thread's. Silently does nothing when no error object can be made;
// throws CAtlException(E_OUTOFMEMORY) when the text cannot be copied.
void set_error_info(const char16_t* text);
// The same for a text held in a BSTR, copied by its byte length.
void set_error_info_bstr(BSTR text);

// The library's own explanation of a failure, unless the host already left a
// description of it (the host's words say more).
void set_error_info_unless_described(const char16_t* text);

// The description of the calling thread's error object, up to its first zero
// character, taking the object away from the thread: a second read right after
// gives empty text.
wide_string com_error_text();

} // namespace tess
