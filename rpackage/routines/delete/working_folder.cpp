#include "routines/delete/working_folder.h"

#include "r/r_text.h"

#include <filesystem>
#include <system_error>

namespace tess::r {
namespace {

namespace fs = std::filesystem;

// Whether inner is outer or lies below it, element by element.
bool at_or_below(const fs::path& inner, const fs::path& outer)
{
    auto in = inner.begin();
    for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
        // A trailing separator is an empty last element.
        if (out->empty()) continue;
        if (in == inner.end() || *in != *out) return false;
    }
    return true;
}

// The folder the path names once links are followed; the last element is
// kept as it is unless a separator follows it, since deleting a link deletes
// the link only. Empty when that cannot be told.
fs::path physical(const fs::path& path)
{
    std::error_code error;
    const bool names_contents = !path.has_filename();
    fs::path resolved = fs::weakly_canonical(names_contents ? path : path.parent_path(), error);
    if (error) return {};
    return names_contents ? resolved : resolved / path.filename();
}

} // namespace

std::string working_folder_refusal(const wide_string& path, const wide_string& working_folder)
{
    const std::string target = wide_to_utf8(path);
    const std::string here = wide_to_utf8(working_folder);
    if (target.empty() || here.empty() || target.front() != '/' || here.front() != '/') return {};
    const fs::path physical_target = physical(target);
    const bool holds_it = at_or_below(here, target) ||
                          (!physical_target.empty() && at_or_below(physical(here), physical_target));
    if (!holds_it) return {};
    return "refusing to delete '" + target + "': it is the working folder or holds it";
}

} // namespace tess::r
