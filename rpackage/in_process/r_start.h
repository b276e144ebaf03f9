// Starting R inside the host: the host thread's half (start_embedded_r) and
// the R thread's (start_r), with the texts and calls the start needs.
#pragma once

#include "r/r_api.h"

#include <string>

namespace tess::r {

// R's home folder, kept for the life of the process.
extern std::string r_home;

// Host thread, first Rconnect: binds it as the host thread, starts the R
// thread and serves the host queue until R waits for its first input.
bool start_embedded_r();

// Body of the R thread: start_r, then R's main loop; a failed start tells
// the waiting host thread with an empty input request.
void r_thread_main(void*);

// R thread: R's set-up up to and including the loading of the package.
bool start_r();

// Parses and evaluates UTF-8 text in R's global environment: the parse
// status (1) when every expression ran, 0 otherwise.
int eval_text(std::string text);

// library(tesslink, lib.loc = folder), built without parsing.
SEXP library_call(const std::string& folder);

void name_r_thread();

} // namespace tess::r
