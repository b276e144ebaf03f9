#include "routines/write/overwrite_target.h"

#include "handles/native_wrapper.h"
#include "r/r_text.h"

#include <algorithm>
#include <optional>

namespace tess::r {
namespace {

// The host's type name of what is at path; nullopt when the host resolves
// nothing there, empty when it cannot tell the type.
std::optional<std::string> type_of(host_api& host, const wide_string& path)
{
    const dataset_share dataset = share_dataset(host.open_dataset(path));
    if (!dataset) return std::nullopt;
    const char* type = dataset->type_name();
    return std::string(type ? type : "");
}

// The path's parent by its own elements (the path is absolute and normalised).
wide_string parent_of(const wide_string& path)
{
    const size_t last = path.find_last_of(u'/');
    return last == wide_string::npos || last == 0 ? wide_string() : path.substr(0, last);
}

} // namespace

std::string refusal_text(const wide_string& path, std::string_view why)
{
    return "'" + wide_to_utf8(path) + "' " + std::string(why) + ": nothing was deleted";
}

std::string kind_refusal(host_api& host, const wide_string& path, const replaceable_kinds& kinds)
{
    const std::optional<std::string> type = type_of(host, path);
    if (!type) return {};
    if (type->empty()) return refusal_text(path, "is of a kind the host does not tell");
    if (std::ranges::find(kinds.types, std::string_view(*type)) == kinds.types.end())
        return refusal_text(path, "is a " + *type + ", not " + std::string(kinds.named));
    return {};
}

std::string overwrite_refusal(host_api& host, const wide_string& path, bool makes_feature_class)
{
    if (std::string refused = kind_refusal(host, path, {{"Table", "FeatureClass"}, "a table or feature class"});
        !refused.empty())
        return refused;
    // Tables do not lie in feature datasets: the write could not put one back.
    if (!makes_feature_class && type_of(host, parent_of(path)) == "FeatureDataset")
        return refusal_text(path, "lies in a feature dataset, which holds no tables");
    return {};
}

} // namespace tess::r
