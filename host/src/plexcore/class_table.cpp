// Serves the host's class table: the classes listed for both installations, then the edition's
// own, searched in that order for a CLSID.
#define PLEXCORE_CLASS_LIST "plexcore_classes.inc"
#include "class_entries.h"

namespace plexcore {

const class_entry* find_class(REFCLSID clsid)
{
    for (std::span<const class_entry> table : {std::span<const class_entry>(listed_classes), edition_class_table()})
        for (const class_entry& entry : table)
            if (*entry.clsid == clsid) return &entry;
    return nullptr;
}

} // namespace plexcore
