// The Dorrin host object: callbacks at positions 0, 1, 4 and 5 of its table,
// the runner in word 3.
#include "dispatch/host_object.h"

#include "dorrin_host_object_layout.h"
#include "in_process/tool_runner.h"

namespace tess::r {
namespace {

tess::dorrin_host_object* layout(void* host) { return static_cast<tess::dorrin_host_object*>(host); }

} // namespace

bool host_poll_break(void* host) { return layout(host)->poll_break(); }
void host_message(void* host, const wide_char* text, int severity) { layout(host)->host_message(text, severity); }
void host_progress_pos(void* host, int position) { layout(host)->progress_pos(position); }
void host_progress_label(void* host, const wide_char* text) { layout(host)->progress_label(text); }

// The host reads words 1 and 2 as cleared by the connection.
void adopt_host(void* host)
{
    tess::dorrin_host_object* object = layout(host);
    object->word_1 = nullptr;
    object->word_2 = nullptr;
    object->tool_runner = run_tool;
}

void release_host(void* host) { layout(host)->tool_runner = nullptr; }

} // namespace tess::r
