// Rows served from Arrow record batches (OGRLayer::GetArrowStream): the
// driver fills whole columns at once, and rows are read out of the current
// batch without a call into the driver per row. The field -> column mapping
// is worked out once per stream.
#pragma once

#include "datasets/gdal_worker_messages.h"
#include "datasets/layer_session.h"
#include "datasets/row_geometry.h"
#include "datasets/row_reader.h"
#include "datasets/stored_dates.h"

#include <ogr_recordbatch.h>

#include <memory>
#include <optional>
#include <vector>

namespace host {

class arrow_batch_reader final : public layer_session, public row_reader {
public:
    arrow_batch_reader(layer_ref ref, const read_plan& plan, int batch_rows);
    ~arrow_batch_reader() override;

    // Opens the stream and maps its columns: false when the layer gives no
    // stream or one whose columns the host cannot read (the caller reads
    // features instead). Throws std::runtime_error for a where clause the
    // driver rejects or a deleted layer.
    bool open();

    bool next() override;
    int64_t oid() const override;
    HRESULT value(std::size_t index, bool reuse, VARIANT* out) override;

    // How a column's values are stored in the batch.
    enum class storage : std::uint8_t {
        none, boolean, int8, uint8, int16, uint16, int32, uint32, int64, uint64, float32, float64,
        utf8, large_utf8, binary, large_binary, date_days, date_ms, timestamp, time32, time64
    };
    struct column {
        int child = -1; // in the batch; -1: not read
        storage kind = storage::none;
        int64_t units_per_second = 1; // timestamps and times
    };

private:
    void drop_layer_state() noexcept override;
    void open_stream(OGRLayer& layer);
    bool map_columns();
    bool next_batch();
    void release_batch() noexcept;
    [[noreturn]] void fail_read(OGRLayer& layer, int code);

    const ArrowArray* child(const column& c) const { return batch_.children[c.child]; }
    int64_t slot(const ArrowArray& array) const { return batch_.offset + row_ + array.offset; }
    bool is_null(const column& c) const;
    int64_t integer(const column& c) const;
    double real(const column& c) const;
    std::string_view bytes(const column& c) const;
    double date(const column& c, bool early_dates_late) const;
    // Dates: the stream gives day 0 for a stored cell that does not parse
    // (stored_dates.h), so day 0 is looked up.
    bool at_day_zero(const column& c) const;
    bool day_zero_is_stored(const field_plan& field);

    int batch_rows_;
    std::optional<row_geometry> geometry_;
    std::unique_ptr<day_zero_check> day_zero_; // made at the first day 0
    std::vector<column> columns_; // parallel to the plan's records
    column oid_;
    ArrowArrayStream stream_{};
    std::optional<gdal_worker_messages> worker_messages_; // while the stream is open
    ArrowArray batch_{};
    int64_t row_ = -1;       // in the current batch
    int64_t fetched_ = 0;    // rows of every batch taken from the stream so far
    int64_t skip_ = 0;       // rows a reopened stream must pass over
    bool mapped_ = false;
    bool ended_ = false;
};

} // namespace host
