// The object through which a host application receives text and progress
// when R runs inside it, and through which it gets the tool runner. The host
// owns it; the R package library never frees it. Layout, pointer-sized words
// in order: word 0 the callback table (the virtual functions below, in this
// order, called with the object as their hidden first argument), word 1 the
// tool runner handed to the host.
#pragma once

#include "wide_string.h"

namespace tess {

// The tool runner of word 1: runs the R script tool at script_path with the
// host's parameter array. 0 when the tool ran (or there was nothing to do,
// or it ended with an error sent as text), 1 when nothing was run, 2 when the
// tool was cancelled: it neither returned nor reported an error (Ctrl-C).
using tool_runner_function = int (*)(const wide_char* script_path, void* parameter_array);
inline constexpr int tool_cancelled = 2;

// The severity of the last message a host receives: R ended (q() or R's own
// end), the text its exit status in decimal. The process ends when the
// callback returns; a host that must end it otherwise does so in the callback.
inline constexpr int r_ended_severity = 3;

// The R package library's export that adopts a host object.
using rconnect_function = void* (*)(void* host);

class host_object {
public:
    // Called on the R thread only (also while it waits for a routine call
    // that runs on the host thread); only the low byte of the answer is read.
    virtual bool poll_break() = 0;
    // Called on the host thread only. severity: 0 output, 1 error, 2 warning;
    // ("\n", 1) announces a command, (null, -1) ends a tool run, and
    // r_ended_severity comes last.
    virtual void host_message(const wide_char* text, int severity) = 0;
    // Called on the R thread.
    virtual void progress_pos(int position) = 0;
    virtual void progress_label(const wide_char* text) = 0;

    // Word 1: the tool runner while this object is connected, else null.
    tool_runner_function tool_runner = nullptr;

protected:
    // Not virtual: the table holds exactly the four callbacks above.
    ~host_object() = default;
};

} // namespace tess
