// The host's open map: the named members that in-process callers reach by
// name. One map per process, filled by the host application.
#pragma once

#include "winc/atl.h"

#include <string>
#include <string_view>

namespace host {

// Adds or replaces the member of that name (ASCII case ignored); a layer
// made from a catalog path records it.
void add_map_member(std::u16string_view name, IUnknown* member, std::u16string_view catalog_path = {});
// True when a member of that name was removed.
bool remove_map_member(std::u16string_view name);
void clear_map();
// The member of that name; null when there is none.
CComPtr<IUnknown> find_map_member(std::u16string_view name);
// The catalog path recorded for the member of that name; empty when none.
std::u16string map_member_path(std::u16string_view name);

} // namespace host
