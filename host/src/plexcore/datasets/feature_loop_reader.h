// Rows one OGR feature at a time: the layer's own feature loop, or the
// features of a list of ids in that order (selection sets). Used where the
// layer has no fast Arrow stream; GDAL's generic stream is this same loop
// with a copy on top.
#pragma once

#include "datasets/layer_session.h"
#include "datasets/row_geometry.h"
#include "datasets/row_reader.h"

#include <ogr_feature.h>

#include <memory>
#include <optional>
#include <vector>

namespace host {

class feature_loop_reader final : public layer_session, public row_reader {
public:
    // The rows matching the plan's where clause.
    feature_loop_reader(layer_ref ref, const read_plan& plan);
    // The rows of `ids` (sorted, unique) that exist; the plan's where clause
    // must be empty (the caller filtered the ids).
    feature_loop_reader(layer_ref ref, const read_plan& plan, std::vector<int64_t> ids);
    ~feature_loop_reader() override;

    bool next() override;
    int64_t oid() const override { return feature_ ? feature_->GetFID() : -1; }
    HRESULT value(std::size_t index, bool reuse, VARIANT* out) override;

    // Features taken from the layer per call into it: the layer is found,
    // claimed and watched for errors once per chunk, not once per row.
    static constexpr std::size_t chunk_rows = 64;

private:
    void fetch_chunk();
    OGRFeature* fetch(OGRLayer& layer);

    std::unique_ptr<OGRFeature> feature_;
    std::vector<std::unique_ptr<OGRFeature>> ahead_; // fetched, not yet served
    std::size_t next_ahead_ = 0;
    std::optional<row_geometry> geometry_;
    std::optional<std::vector<int64_t>> ids_;
    std::size_t position_ = 0; // features taken from the loop, or ids tried
    bool exhausted_ = false;   // the layer has no more
    bool ended_ = false;
};

} // namespace host
