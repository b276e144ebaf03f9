/*
 * Pushes a quiet GDAL error handler for one scope and pops it in the destructor, so nested scopes
 * unwind in stack order. Also registers GDAL's drivers exactly once per process.
 */
#include "datasets/gdal_errors.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace host {

gdal_quiet::gdal_quiet()
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Debug messages are the process's: CPL_DEBUG shows them.
    CPLSetCurrentErrorHandlerCatchDebug(FALSE);
    // Clears earlier errors so message() reports only what failed within this scope.
    CPLErrorReset();
}

gdal_quiet::~gdal_quiet() { CPLPopErrorHandler(); }

std::string gdal_quiet::message(const std::string& fallback) const
{
    const char* text = CPLGetLastErrorMsg();
    if (text == nullptr || *text == '\0') return fallback;
    return fallback.empty() ? std::string(text) : fallback + ": " + text;
}

void ensure_gdal_registered()
{
    static std::once_flag once;
    // call_once also makes concurrent first calls wait until registration has finished.
    std::call_once(once, [] { GDALAllRegister(); });
}

} // namespace host
