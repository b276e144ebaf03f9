// How many values R's precious list holds on behalf of the code under test:
// the test program stands in for R's R_PreserveObject and R_ReleaseObject,
// counts each call and passes it on to R's own.
#pragma once

namespace tess::r::testing {

// Preserves minus releases since the program started.
long precious_count();

} // namespace tess::r::testing
