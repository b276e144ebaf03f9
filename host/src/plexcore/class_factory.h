// The factory DllGetClassObject hands out for one class of the table.
#pragma once

#include "class_table.h"
#include "com_object.h"

namespace plexcore {

class class_factory final : public host::com_object<class_factory, IClassFactory> {
public:
    explicit class_factory(const class_entry& entry) : entry_(entry) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    const class_entry& entry_;
};

} // namespace plexcore
