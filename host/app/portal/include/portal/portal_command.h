// `tessellon portal <command> ...`:
//   add-account [--config FILE] URL USER
// stores the hash of a password read from standard input (without echo on a
// terminal; never from the command line, which the process list shows) for
// USER at the known portal URL, in FILE or in the file the portal reads.
#pragma once

namespace tessellon {

// argv holds the words after "portal". Returns the process's exit code: 0
// done, 1 failed (the reason on standard error), 2 a usage error, 130 when
// Ctrl-C ended the password prompt (nothing is stored).
int run_portal_command(int argc, char** argv);

} // namespace tessellon
