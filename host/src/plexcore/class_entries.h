// The class entries of one generated list: the including file defines
// PLEXCORE_CLASS_LIST as the list's file name and gets `listed_classes`.
#include "class_table.h"

#include "stelmar/class_ids.h"

namespace plexcore {

// Each class's own file defines its create_<name>.
#define HOST_CLASS(name) HRESULT create_##name(REFIID riid, void** object);
#include PLEXCORE_CLASS_LIST
#undef HOST_CLASS

namespace {

constexpr class_entry listed_classes[] = {
#define HOST_CLASS(name) {&stelmar::clsid::name, #name, &create_##name},
#include PLEXCORE_CLASS_LIST
#undef HOST_CLASS
};

} // namespace
} // namespace plexcore

#undef PLEXCORE_CLASS_LIST
