// What an overwrite may delete: only a dataset of the kinds the call puts
// back in its place (tess_write: a table or feature class; the raster
// routines: a raster dataset). Anything else at the path (a GeoPackage, a
// geodatabase, a folder, a feature dataset, a dataset of another kind) is
// kept.
#pragma once

#include "host_api.h"
#include "wide_string.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tess::r {

// The host's type names an overwrite may delete, and how a refusal names
// them ("a table or feature class").
struct replaceable_kinds {
    std::initializer_list<std::string_view> types;
    std::string_view named;
};

// Asked before anything is deleted. Empty when what is at path is of one of
// the kinds; otherwise the refusal, naming the path and its kind. A path the
// host does not resolve is left to delete_dataset, which deletes nothing
// there.
std::string kind_refusal(host_api& host, const wide_string& path, const replaceable_kinds& kinds);

// "'<path>' <why>: nothing was deleted".
std::string refusal_text(const wide_string& path, std::string_view why);

// tess_write's: a table or feature class that the write can put back.
std::string overwrite_refusal(host_api& host, const wide_string& path, bool makes_feature_class);

} // namespace tess::r
