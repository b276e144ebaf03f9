// A double of the Dorrin host's runtime-binding class: what it is asked, and
// a host library it loads on a bind it accepts, as the host's does.
#pragma once

#include "dataset_doubles.h"

#include "stelmar/runtime_binding.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tess::testing {

class fake_runtime_binding final : public fake_com<stelmar::runtime_binding> {
public:
    HRESULT bind(LONG product, BSTR version, VARIANT_BOOL* bound) override
    {
        products.push_back(product);
        versions.push_back(version ? utf8(version) : "<null>");
        *bound = VARIANT_FALSE; // never looked at
        if (answer != S_OK) return answer;
        for (const std::filesystem::path& library : loads)
            if (!LoadLibraryExW(winc::utf8_to_utf16(library.string()).c_str(), nullptr, 0)) return E_FAIL;
        return S_OK;
    }

    HRESULT answer = S_OK;
    // Loaded, in order, when the bind succeeds.
    std::vector<std::filesystem::path> loads;
    std::vector<LONG> products;
    std::vector<std::string> versions;
};

using fake_runtime_binding_factory = fake_instance_factory<fake_runtime_binding>;

} // namespace tess::testing
