// Plexcore's exports: a COM in-process server, and the host's cancel state.
#include "class_factory.h"
#include "class_table.h"
#include "datasets/read_cancel.h"
#include "module_lock.h"

#include "winc/com.h"

#define PLEXCORE_EXPORT extern "C" __attribute__((visibility("default")))

PLEXCORE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const plexcore::class_entry* entry = plexcore::find_class(clsid);
    if (entry == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return plexcore::class_factory::create_instance(riid, object, *entry);
}

PLEXCORE_EXPORT HRESULT DllCanUnloadNow()
{
    return host::module_in_use() ? S_FALSE : S_OK;
}

// The host's cancel state for whoever runs the host: `check` (null for none)
// is asked while rows are read, also on GDAL's threads, and a non-zero
// answer ends the read with a failure (datasets/read_cancel.h).
PLEXCORE_EXPORT void plexcore_set_cancel_check(int (*check)())
{
    host::set_cancel_check(check);
}
