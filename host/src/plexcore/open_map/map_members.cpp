/*
 * Keeps the process's one open map: a list of named objects, each with an optional catalog path,
 * guarded by one mutex. Adding and removing match names with same_name only, so a new member
 * replaces, or a removal erases, the first entry that differs from it at most in ASCII case.
 * Lookups try an exact match before same_name. Adding, removing and clearing each move the dropped
 * references into a local declared before the lock guard, so those objects are released after the
 * mutex is unlocked.
 */
#include "open_map/map_members.h"

#include "datasets/text_out.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

struct map_member {
    std::u16string name;
    CComPtr<IUnknown> object;
    std::u16string catalog_path;
};

struct open_map {
    std::mutex lock;
    std::vector<map_member> members;
};

// Exact names first: two members may differ in case only after replace.
const map_member* member_named(const open_map& map, std::u16string_view name)
{
    // With members "Roads" and "roads" in that order, looking up "roads" returns the second one,
    // because the exact pass runs before the case-blind one.
    for (const auto& member : map.members)
        if (member.name == name) return &member;
    for (const auto& member : map.members)
        if (same_name(member.name, name)) return &member;
    return nullptr;
}

// Never destroyed: members released at exit would call into GDAL after it
// shut down. The host application clears the map when it closes it.
open_map& the_map()
{
    // A function-local static, so its first initialisation is thread-safe under C++ rules.
    static open_map* instance = new open_map;
    return *instance;
}

} // namespace

void add_map_member(std::u16string_view name, IUnknown* member, std::u16string_view catalog_path)
{
    CComPtr<IUnknown> replaced;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    // A replaced entry takes the new spelling: adding "ROADS" over "Roads" stores the name
    // "ROADS".
    auto found = std::ranges::find_if(map.members, [&](const auto& m) { return same_name(m.name, name); });
    if (found != map.members.end()) {
        replaced = std::move(found->object); // released after the lock
        *found = {std::u16string(name), CComPtr<IUnknown>(member), std::u16string(catalog_path)};
    } else {
        map.members.push_back({std::u16string(name), CComPtr<IUnknown>(member), std::u16string(catalog_path)});
    }
}

bool remove_map_member(std::u16string_view name)
{
    CComPtr<IUnknown> removed;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    auto found = std::ranges::find_if(map.members, [&](const auto& m) { return same_name(m.name, name); });
    if (found == map.members.end()) return false;
    removed = std::move(found->object);
    map.members.erase(found);
    return true;
}

void clear_map()
{
    std::vector<map_member> released;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    released.swap(map.members);
}

CComPtr<IUnknown> find_map_member(std::u16string_view name)
{
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    const map_member* found = member_named(map, name);
    // The caller gets its own reference, or null when neither pass finds the name.
    return found ? found->object : nullptr;
}

std::u16string map_member_path(std::u16string_view name)
{
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    const map_member* found = member_named(map, name);
    return found ? found->catalog_path : std::u16string();
}

} // namespace host
