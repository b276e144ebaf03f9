// The classes Plexcore serves, generated from host/classes.list: those of
// both installations and those of its edition's.
#pragma once

#include "winc/guid.h"

#include <span>

namespace plexcore {

using create_function = HRESULT (*)(REFIID riid, void** object);

struct class_entry {
    const CLSID* clsid;
    const char* name;
    create_function create;
};

// The classes of this edition's installation alone (nuvex/, dorrin/); the
// others both serve.
std::span<const class_entry> edition_class_table();
// nullptr when Plexcore does not serve the class.
const class_entry* find_class(REFCLSID clsid);

} // namespace plexcore
