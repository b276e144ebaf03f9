#include "routines/write/overwrite_target.h"

#include "handles/native_wrapper.h"
#include "r/r_text.h"

#include <optional>
#include <string_view>

namespace tess::r {
namespace {

constexpr std::string_view nothing_deleted = ": nothing was deleted";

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

std::string overwrite_refusal(host_api& host, const wide_string& path, bool makes_feature_class)
{
    const std::optional<std::string> type = type_of(host, path);
    if (!type) return {};
    const std::string quoted = "'" + wide_to_utf8(path) + "'";
    if (type->empty()) return quoted + " is of a kind the host does not tell" + std::string(nothing_deleted);
    if (*type != "Table" && *type != "FeatureClass")
        return quoted + " is a " + *type + ", not a table or feature class" + std::string(nothing_deleted);
    // Tables do not lie in feature datasets: the write could not put one back.
    if (!makes_feature_class && type_of(host, parent_of(path)) == "FeatureDataset")
        return quoted + " lies in a feature dataset, which holds no tables" + std::string(nothing_deleted);
    return {};
}

} // namespace tess::r
