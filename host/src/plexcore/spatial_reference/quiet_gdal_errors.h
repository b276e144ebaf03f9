// GDAL reports a failed import through its error handler as well as through
// the result; the host reports it once, through its own error object. While
// one of these lives, GDAL's messages on this thread are kept, not printed.
#pragma once

#include <cpl_error.h>

#include <string>

namespace plexcore {

class quiet_gdal_errors {
public:
    quiet_gdal_errors()
    {
        CPLErrorReset();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        // Debug messages are the process's: CPL_DEBUG shows them.
        CPLSetCurrentErrorHandlerCatchDebug(FALSE);
    }
    ~quiet_gdal_errors() { CPLPopErrorHandler(); }
    quiet_gdal_errors(const quiet_gdal_errors&) = delete;
    quiet_gdal_errors& operator=(const quiet_gdal_errors&) = delete;

    // GDAL's last message since construction, or `fallback` when it gave none.
    std::string message_or(const char* fallback) const
    {
        const char* text = CPLGetLastErrorMsg();
        return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
    }
};

} // namespace plexcore
