// The Nuvex host object: the four callbacks in its table, the runner in word 1.
#include "dispatch/host_object.h"

#include "host_object_layout.h"
#include "in_process/tool_runner.h"

namespace tess::r {
namespace {

tess::host_object* layout(void* host) { return static_cast<tess::host_object*>(host); }

} // namespace

bool host_poll_break(void* host) { return layout(host)->poll_break(); }
void host_message(void* host, const wide_char* text, int severity) { layout(host)->host_message(text, severity); }
void host_progress_pos(void* host, int position) { layout(host)->progress_pos(position); }
void host_progress_label(void* host, const wide_char* text) { layout(host)->progress_label(text); }

void adopt_host(void* host) { layout(host)->tool_runner = run_tool; }
void release_host(void* host) { layout(host)->tool_runner = nullptr; }

} // namespace tess::r
