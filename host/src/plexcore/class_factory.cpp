#include "class_factory.h"

namespace plexcore {

HRESULT class_factory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // No host class is built to live inside another object.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return entry_.create(riid, object);
}

HRESULT class_factory::LockServer(BOOL lock)
{
    host::lock_server(lock != FALSE);
    return S_OK;
}

} // namespace plexcore
