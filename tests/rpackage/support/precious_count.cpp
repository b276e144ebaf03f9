// The program's own R_PreserveObject and R_ReleaseObject come before libR's
// for every caller (the library's objects are linked into the program), and
// each passes the call on to the next definition, R's.
#include "precious_count.h"

#include "r/r_api.h"

#include <atomic>
#include <dlfcn.h>

namespace tess::r::testing {
namespace {

std::atomic<long> preserved{0};

template <class Function>
Function next_definition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

long precious_count() { return preserved.load(); }

} // namespace tess::r::testing

extern "C" void R_PreserveObject(SEXP value)
{
    static const auto r_preserve = tess::r::testing::next_definition<void (*)(SEXP)>("R_PreserveObject");
    ++tess::r::testing::preserved;
    r_preserve(value);
}

extern "C" void R_ReleaseObject(SEXP value)
{
    static const auto r_release = tess::r::testing::next_definition<void (*)(SEXP)>("R_ReleaseObject");
    --tess::r::testing::preserved;
    r_release(value);
}
