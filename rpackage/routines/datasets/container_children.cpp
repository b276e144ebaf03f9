// container.children: the children of a workspace or feature dataset as a
// list of name vectors, one element per dataset type.
#include "handles/method_forwarders.h"
#include "r/r_safely.h"
#include "entry/routines.h"
#include "r/utf16_charsxp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace tess::r {
namespace {

struct child_group {
    std::string type_name;
    std::vector<const char16_t*> names;
};

// Groups in the order their type first appears, so that the result does not
// depend on hashing; inside a group the host's order stays.
std::vector<child_group> group_by_type(const children_list& children)
{
    std::vector<child_group> groups;
    std::unordered_map<std::string, size_t> index(8);
    index.max_load_factor(1.0f);
    const size_t n = std::min(children.names.size(), children.type_names.size());
    for (size_t i = 0; i < n; ++i) {
        const auto [it, added] = index.try_emplace(children.type_names[i], groups.size());
        if (added) groups.push_back({children.type_names[i], {}});
        groups[it->second].names.push_back(children.names[i].c_str());
    }
    return groups;
}

SEXP utf8_charsxp(const std::string& text)
{
    if (text.empty()) return NA_STRING;
    return Rf_mkCharLenCE(text.c_str(), static_cast<int>(strnlen(text.c_str(), text.size())), CE_UTF8);
}

SEXP groups_to_r(const std::vector<child_group>& groups)
{
    const R_xlen_t n = static_cast<R_xlen_t>(groups.size());
    SEXP list = PROTECT(Rf_allocVector(VECSXP, n));
    for (R_xlen_t i = 0; i < n; ++i) {
        const std::vector<const char16_t*>& names = groups[static_cast<size_t>(i)].names;
        SET_VECTOR_ELT(list, i, utf16_strings(names.size(), [&names](size_t k) { return names[k]; }));
    }
    if (n > 0) {
        SEXP types = PROTECT(Rf_allocVector(STRSXP, n));
        for (R_xlen_t i = 0; i < n; ++i)
            SET_STRING_ELT(types, i, utf8_charsxp(groups[static_cast<size_t>(i)].type_name));
        Rf_setAttrib(list, R_NamesSymbol, types);
        UNPROTECT(1);
    }
    UNPROTECT(1);
    return list;
}

SEXP children_of(object_wrapper& wrapper)
{
    dataset_object* dataset = wrapper.dataset.get();
    if (!dataset) return R_NilValue;
    const children_list children = dataset->children();
    const std::vector<child_group> groups = group_by_type(children);
    return r_safely([&groups] { return groups_to_r(groups); });
}

} // namespace

SEXP routines::container_children(SEXP object) { return forward_to_dataset(object, children_of); }

} // namespace tess::r
