#include "r/held_warnings.h"

namespace tess::r {
namespace {

// Process-wide, as the pending error is: in process the routine runs on the
// host thread and its outermost frame on R's, and the baton keeps the two
// from touching it at once.
std::vector<std::string>& held()
{
    static std::vector<std::string> warnings;
    return warnings;
}

} // namespace

void hold_warning(std::string text) { held().push_back(std::move(text)); }

void detail::take_held_warnings(std::vector<std::string>& out)
{
    out.clear();
    out.swap(held());
}

} // namespace tess::r
