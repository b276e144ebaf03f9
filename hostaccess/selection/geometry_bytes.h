// Exporting a geometry's bytes (shape buffer or WKB) into a row of its own.
#pragma once

#include "winc/propvariant.h"

#include "selection/propvariant_makers.h"

#include "winc/memory.h"

#include <memory>

namespace tess {

struct task_memory_free {
    void operator()(void* block) const noexcept { CoTaskMemFree(block); }
};

struct exported_bytes {
    // VT_VECTOR|VT_UI1, or VT_NULL when the host reports no bytes or the
    // export fails.
    PROPVARIANT row = pv_null();
    // The bytes could not be allocated: not a geometry that has none.
    bool out_of_memory = false;
};

// size(LONG*) asks the byte count; write(LONG* room_then_written, BYTE*)
// exports into a block of that size. Whatever either throws goes on to the
// caller's boundary, with the block freed.
template <class Size, class Write>
exported_bytes export_bytes(Size&& size, Write&& write)
{
    exported_bytes result;
    LONG count = 0;
    if (FAILED(size(&count)) || count <= 0) return result;
    std::unique_ptr<BYTE, task_memory_free> bytes(static_cast<BYTE*>(CoTaskMemAlloc(static_cast<size_t>(count))));
    if (!bytes) {
        result.out_of_memory = true;
        return result;
    }
    LONG written = count;
    if (FAILED(write(&written, bytes.get())) || written <= 0 || written > count) return result;
    result.row = pv_vector(bytes.release(), static_cast<ULONG>(written));
    return result;
}

} // namespace tess
