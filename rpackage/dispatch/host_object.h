// The object through which the host application receives text and progress
// when R runs inside it. The host owns it; the library never frees it.
// Layout, pointer-sized words in order: word 0 the callback table (the
// virtual functions below, in this order, called with the object as their
// hidden first argument), word 1 the tool runner handed to the host.
#pragma once

#include "wide_string.h"

namespace tess::r {

class host_object {
public:
    // Called on the R thread; only the low byte of the answer is read.
    virtual bool poll_break() = 0;
    // Called on the host thread only. severity: 0 output, 1 error, 2 warning.
    virtual void host_message(const wide_char* text, int severity) = 0;
    // Called on the R thread.
    virtual void progress_pos(int position) = 0;
    virtual void progress_label(const wide_char* text) = 0;

    // Word 1: the tool runner while this object is connected, else null.
    void* tool_runner = nullptr;

protected:
    // Not virtual: the table holds exactly the four callbacks above.
    ~host_object() = default;
};

// The connected host object; null in standalone R and while disconnected.
host_object* current_host() noexcept;
void set_current_host(host_object* host) noexcept;

} // namespace tess::r
