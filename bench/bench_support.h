// What the C++ benchmarks share: the host-access library loaded and the host
// bound before anything is timed, and GDAL datasets that close themselves.
#pragma once

#include "tool_library.h"

#include <gdal_priv.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tess::bench {

// The bound host, or null after saying why on stderr.
inline host_api* bound_host(const std::string& library)
{
    host_api* host = tools::load_host_api(library);
    if (!host) return nullptr;
    if (const auto failure = tools::binding_failure(*host)) {
        std::fprintf(stderr, "the host does not bind: %s\n", failure->c_str());
        return nullptr;
    }
    return host;
}

struct dataset_closer {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using dataset_ptr = std::unique_ptr<GDALDataset, dataset_closer>;

} // namespace tess::bench
