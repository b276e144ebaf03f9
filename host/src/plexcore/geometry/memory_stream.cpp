/*
 * Implements a COM memory stream that appends every write to one growing byte vector. get_memory
 * exposes that storage without copying, and reset empties it.
 */
#include "com_object.h"
#include "geometry/guarded_call.h"

#include "stelmar/json.h"

#include <vector>

namespace host {
namespace {

class memory_stream_object final : public com_object<memory_stream_object, stelmar::memory_stream> {
public:
    HRESULT write(const BYTE* bytes, ULONG length) override
    {
        // A zero-length write succeeds even with a null pointer.
        if (length == 0) return S_OK;
        if (bytes == nullptr) return E_POINTER;
        return guarded_call([&] {
            bytes_.insert(bytes_.end(), bytes, bytes + length);
            return S_OK;
        });
    }
    // The pointer handed out points into the vector, so it stays valid only until the next write
    // or reset.
    HRESULT get_memory(const BYTE** bytes, ULONG* length) override
    {
        if (bytes == nullptr || length == nullptr) return E_POINTER;
        *bytes = bytes_.empty() ? nullptr : bytes_.data();
        *length = ULONG(bytes_.size());
        return S_OK;
    }
    HRESULT reset() override
    {
        bytes_.clear();
        return S_OK;
    }

private:
    std::vector<BYTE> bytes_;
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_memory_stream(REFIID riid, void** out) { return host::memory_stream_object::create_instance(riid, out); }

} // namespace plexcore
