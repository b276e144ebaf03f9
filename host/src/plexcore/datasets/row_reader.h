// What a cursor reads its rows through: the feature loop or Arrow batches.
// Both serve the current row's values by the cursor's field index.
#pragma once

#include "winc/variant.h"

#include <cstddef>
#include <cstdint>

namespace host {

class row_reader {
public:
    virtual ~row_reader() = default;
    // Moves to the next row: true while there is one. Throws
    // std::runtime_error with the store's description when it cannot be read.
    virtual bool next() = 0;
    // The current row's object id.
    virtual int64_t oid() const = 0;
    // The current row's value of the cursor's field `index` into an empty
    // VARIANT. `reuse` allows refilling the geometry handed out before when
    // the caller let go of it.
    virtual HRESULT value(std::size_t index, bool reuse, VARIANT* out) = 0;
};

} // namespace host
