#include "open_map/map_members.h"

#include "datasets/text_out.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

struct open_map {
    std::mutex lock;
    std::vector<std::pair<std::u16string, CComPtr<IUnknown>>> members;
};

// Never destroyed: members released at exit would call into GDAL after it
// shut down. The host application clears the map when it closes it.
open_map& the_map()
{
    static open_map* instance = new open_map;
    return *instance;
}

} // namespace

void add_map_member(std::u16string_view name, IUnknown* member)
{
    CComPtr<IUnknown> replaced;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    auto found = std::ranges::find_if(map.members, [&](const auto& m) { return same_name(m.first, name); });
    if (found != map.members.end()) {
        replaced = std::move(found->second); // released after the lock
        found->first = std::u16string(name);
        found->second = member;
    } else {
        map.members.emplace_back(std::u16string(name), CComPtr<IUnknown>(member));
    }
}

bool remove_map_member(std::u16string_view name)
{
    CComPtr<IUnknown> removed;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    auto found = std::ranges::find_if(map.members, [&](const auto& m) { return same_name(m.first, name); });
    if (found == map.members.end()) return false;
    removed = std::move(found->second);
    map.members.erase(found);
    return true;
}

void clear_map()
{
    std::vector<std::pair<std::u16string, CComPtr<IUnknown>>> released;
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    released.swap(map.members);
}

CComPtr<IUnknown> find_map_member(std::u16string_view name)
{
    open_map& map = the_map();
    std::lock_guard guard(map.lock);
    // Exact names first: two members may differ in case only after replace.
    for (const auto& member : map.members)
        if (member.first == name) return member.second;
    for (const auto& member : map.members)
        if (same_name(member.first, name)) return member.second;
    return nullptr;
}

} // namespace host
