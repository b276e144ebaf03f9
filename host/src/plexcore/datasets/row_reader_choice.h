// Which reader serves a search: Arrow batches where the driver streams them
// natively, else the feature loop. Two environment variables steer it for
// tests and measurements:
//   PLEXCORE_CURSOR_READER      "features" forces the feature loop; "arrow"
//                               forces Arrow batches, even through GDAL's
//                               generic stream (no fallback)
//   PLEXCORE_CURSOR_BATCH_ROWS  rows per Arrow batch (default 65536)
#pragma once

#include "datasets/layer_dataset.h"
#include "datasets/read_plan.h"
#include "datasets/row_reader.h"

#include <memory>

namespace host {

inline constexpr int default_batch_rows = 65536;

// A reader over the rows of `ref` matching the plan; `plan` must outlive it.
std::unique_ptr<row_reader> open_row_reader(const layer_ref& ref, const read_plan& plan);

} // namespace host
