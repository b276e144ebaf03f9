// Plexcore's exports as a COM in-process server.
#include "class_factory.h"
#include "class_table.h"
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
