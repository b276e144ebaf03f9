#include "datasets/row_reader_choice.h"

#include "datasets/arrow_batch_reader.h"
#include "datasets/feature_loop_reader.h"

#include <ogrsf_frmts.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

int batch_rows()
{
    const char* text = std::getenv("PLEXCORE_CURSOR_BATCH_ROWS");
    const long rows = text ? std::strtol(text, nullptr, 10) : 0;
    return rows > 0 && rows <= (1 << 24) ? int(rows) : default_batch_rows;
}

} // namespace

std::unique_ptr<row_reader> open_row_reader(const layer_ref& ref, const read_plan& plan)
{
    const char* forced = std::getenv("PLEXCORE_CURSOR_READER");
    const bool features = forced && std::strcmp(forced, "features") == 0;
    const bool arrow = forced && std::strcmp(forced, "arrow") == 0;
    // GDAL's generic stream is the feature loop plus a copy into columns:
    // slower than the loop itself, so only native streams are taken.
    if (!features && (arrow || ref.layer().TestCapability(OLCFastGetArrowStream))) {
        auto batches = std::make_unique<arrow_batch_reader>(ref, plan, batch_rows());
        if (batches->open()) return batches;
        if (arrow) throw std::runtime_error("'" + ref.name + "' gives no Arrow stream the host can read");
    }
    return std::make_unique<feature_loop_reader>(ref, plan);
}

} // namespace host
