// A host_api whose binding result a test sets; every other operation answers
// with its failure value.
#pragma once

#include "host_api_double.h"

namespace tess::r::testing {

class fake_host_api final : public host_api_double {
public:
    int status_calls = 0;

    const host_status_record* host_status() override
    {
        ++status_calls;
        return host_api_double::host_status();
    }
};

} // namespace tess::r::testing
