// The host object of the Dorrin host application: as host_object_layout.h
// describes, with another table and other words. Pointer-sized words in
// order: word 0 the callback table (six positions, of which 2 and 3 are never
// called), words 1 and 2 cleared when the object is connected, word 3 the
// tool runner handed to the host.
#pragma once

#include "host_object_layout.h"

namespace tess {

class dorrin_host_object {
public:
    // Position 0, on the R thread; only the low byte of the answer is read.
    virtual bool poll_break() = 0;
    // Position 1, on the host thread only; as host_object::host_message.
    virtual void host_message(const wide_char* text, int severity) = 0;
    // Positions 2 and 3: the host's own, never called by the library.
    virtual void reserved_2() = 0;
    virtual void reserved_3() = 0;
    // Positions 4 and 5, on the R thread.
    virtual void progress_pos(int position) = 0;
    virtual void progress_label(const wide_char* text) = 0;

    // Words 1 and 2: null once connected.
    void* word_1 = nullptr;
    void* word_2 = nullptr;
    // Word 3: the tool runner while this object is connected, else null.
    tool_runner_function tool_runner = nullptr;

protected:
    // Not virtual: the table holds exactly the six positions above.
    ~dorrin_host_object() = default;
};

static_assert(sizeof(dorrin_host_object) == 4 * sizeof(void*), "four pointer-sized words");

} // namespace tess
