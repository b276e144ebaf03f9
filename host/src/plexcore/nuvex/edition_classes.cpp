// The classes only the Nuvex installation serves.
#define PLEXCORE_CLASS_LIST "plexcore_nuvex_classes.inc"
#include "class_entries.h"

namespace plexcore {

std::span<const class_entry> edition_class_table() { return listed_classes; }

} // namespace plexcore
