#include "datasets/gdal_messages.h"

#include <cpl_error.h>

#include <algorithm>

namespace host {
namespace {

void CPL_STDCALL collect(CPLErr level, CPLErrorNum, const char* message)
{
    // Warnings are not why something failed.
    if (level < CE_Failure || message == nullptr || *message == '\0') return;
    auto* errors = static_cast<std::vector<std::string>*>(CPLGetErrorHandlerUserData());
    try {
        if (std::ranges::find(*errors, message) == errors->end()) errors->emplace_back(message);
    } catch (...) {
        // A message lost for want of memory still leaves the failure itself.
    }
}

} // namespace

gdal_messages::gdal_messages()
{
    CPLPushErrorHandlerEx(collect, &errors_);
    // Debug messages are the process's: CPL_DEBUG shows them.
    CPLSetCurrentErrorHandlerCatchDebug(FALSE);
    CPLErrorReset();
}

gdal_messages::~gdal_messages() { CPLPopErrorHandler(); }

std::string gdal_messages::text(const std::string& what) const
{
    std::string joined = what;
    for (std::size_t i = 0; i < errors_.size(); ++i) joined += (i == 0 ? ": " : "; ") + errors_[i];
    return joined;
}

} // namespace host
