// Row buffers: one reused OGR feature per buffer, filled by put_value and
// put_shape and stored by insert cursors.
#pragma once

#include "datasets/layer_dataset.h"

#include "stelmar/row_buffer.h"

#include <memory>

class OGRFeature;

namespace host {

// What an insert cursor reads from a row buffer of Plexcore's.
class row_source {
public:
    virtual const layer_ref& source() const = 0;
    virtual OGRFeature& feature() = 0;

protected:
    ~row_source() = default;
};

// The row source behind one of Plexcore's row buffers; null for others.
row_source* row_source_of(stelmar::row_buffer* buffer);

HRESULT make_row_buffer(const layer_ref& ref, stelmar::row_buffer** out);

} // namespace host
