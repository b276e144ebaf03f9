// GDAL reports through a process-wide handler that prints to stderr; inside
// the host its messages become the failing object's error description instead.
#pragma once

#include <string>

namespace host {

// Silences GDAL's handler for its lifetime (debug messages go on to the
// process's handler) and starts from a clean error state, so that message()
// is the text of what failed in this scope.
class gdal_quiet {
public:
    gdal_quiet();
    ~gdal_quiet();
    gdal_quiet(const gdal_quiet&) = delete;
    gdal_quiet& operator=(const gdal_quiet&) = delete;

    // "<fallback>: <GDAL's last message>", the message alone for an empty
    // fallback, or `fallback` when GDAL left none.
    std::string message(const std::string& fallback) const;
};

// Registers GDAL's drivers once per process.
void ensure_gdal_registered();

} // namespace host
