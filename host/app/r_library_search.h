// Where R finds installed packages, worked out without starting R: the
// folders .libPaths() gives inside R started by this application, in R's
// order, from R_LIBS, R_LIBS_USER, R_LIBS_SITE (the last two defaulting as
// R_HOME/etc/Renviron says) and R_HOME/library.
#pragma once

#include <string>
#include <vector>

namespace tessellon {

// Existing folders, normalised, each once; without R_HOME/etc/Renviron and
// R_HOME/library when r_home is empty.
std::vector<std::string> r_library_folders(const std::string& r_home);

// <library>/<package> of the first library folder holding the installed
// package: its DESCRIPTION names it, and libs/<library_file> is there.
// Empty when none does.
std::string find_installed_package(const std::string& r_home, const std::string& package,
                                   const std::string& library_file);

} // namespace tessellon
