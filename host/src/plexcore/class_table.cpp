#include "class_table.h"

#include "stelmar/class_ids.h"

namespace plexcore {

// Each class's own file defines its create_<name>.
#define HOST_CLASS(name) HRESULT create_##name(REFIID riid, void** object);
#include "plexcore_classes.inc"
#undef HOST_CLASS

namespace {

constexpr class_entry entries[] = {
#define HOST_CLASS(name) {&stelmar::clsid::name, #name, &create_##name},
#include "plexcore_classes.inc"
#undef HOST_CLASS
};

} // namespace

std::span<const class_entry> class_table() { return entries; }

const class_entry* find_class(REFCLSID clsid)
{
    for (const class_entry& entry : entries)
        if (*entry.clsid == clsid) return &entry;
    return nullptr;
}

} // namespace plexcore
