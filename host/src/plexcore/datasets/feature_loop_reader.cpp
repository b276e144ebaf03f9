#include "datasets/feature_loop_reader.h"

#include "datasets/gdal_messages.h"
#include "datasets/read_cancel.h"
#include "datasets/sqlite_connection.h"
#include "datasets/row_values.h"

#include <ogrsf_frmts.h>

#include <stdexcept>

namespace host {

feature_loop_reader::feature_loop_reader(layer_ref ref, const read_plan& plan)
    : layer_session(std::move(ref), plan)
{
    if (plan.wants_geometry()) geometry_.emplace(*plan.records[plan.geometry_index].geometry);
}

feature_loop_reader::feature_loop_reader(layer_ref ref, const read_plan& plan, std::vector<int64_t> ids)
    : feature_loop_reader(std::move(ref), plan)
{
    ids_ = std::move(ids);
}

feature_loop_reader::~feature_loop_reader() { finish(); }

OGRFeature* feature_loop_reader::fetch(OGRLayer& layer)
{
    if (!ids_) return layer.GetNextFeature();
    while (position_ < ids_->size()) {
        OGRFeature* found = layer.GetFeature((*ids_)[position_++]);
        if (found != nullptr) return found;
        // A missing id (deleted since it was selected) is skipped, unless
        // the store failed.
        if (CPLGetLastErrorType() >= CE_Failure) return nullptr;
        CPLErrorReset();
    }
    return nullptr;
}

void feature_loop_reader::fetch_chunk()
{
    ahead_.clear();
    next_ahead_ = 0;
    cancellable_read reading(source().name);
    reading.check();
    gdal_messages messages;
    bool fresh = false;
    OGRLayer& layer = acquire(fresh);
    if (fresh && !ids_ && position_ > 0) {
        // Another reader used the layer meanwhile: pass what was taken.
        for (std::size_t passed = 0; passed < position_; ++passed) {
            std::unique_ptr<OGRFeature> skipped(layer.GetNextFeature());
            if (!skipped) break;
        }
    }
    ahead_.reserve(chunk_rows);
    bool failed = false;
    while (ahead_.size() < chunk_rows) {
        CPLErrorReset();
        std::unique_ptr<OGRFeature> feature(fetch(layer));
        if (!feature) {
            // No feature and an error: the store failed; else the end.
            failed = CPLGetLastErrorType() >= CE_Failure;
            exhausted_ = true;
            break;
        }
        if (!ids_) ++position_;
        ahead_.push_back(std::move(feature));
    }
    // An interrupted statement may look like the end of the rows.
    if (failed || reading.interrupted()) {
        ahead_.clear();
        reading.check();
        throw std::runtime_error(
            with_sqlite_reason(messages.text("cannot read the rows of '" + source().name + "'"), source().store->gdal()));
    }
    // The layer is let go as soon as it has nothing more to give.
    if (exhausted_) finish();
}

bool feature_loop_reader::next()
{
    feature_.reset();
    if (ended_) return false;
    try {
        if (next_ahead_ >= ahead_.size() && !exhausted_) fetch_chunk();
    } catch (...) {
        ended_ = true;
        finish();
        throw;
    }
    if (next_ahead_ >= ahead_.size()) {
        ended_ = true;
        ahead_.clear();
        return false;
    }
    feature_ = std::move(ahead_[next_ahead_++]);
    return true;
}

HRESULT feature_loop_reader::value(std::size_t index, bool reuse, VARIANT* out)
{
    if (!feature_) return E_UNEXPECTED;
    const field_plan& field = plan().fields[index];
    switch (field.kind) {
    case value_kind::none: put_null(out); return S_OK;
    case value_kind::oid: put_oid(feature_->GetFID(), out); return S_OK;
    // The first geometry field is the host's. GetGeometryRef would ask the
    // definition for its geometry field count twice, a virtual call each that
    // some drivers' definitions answer slowly.
    case value_kind::geometry: return geometry_->put_copy(feature_->GetGeomFieldRef(0), reuse, out);
    default: return put_attribute(*feature_, field, out);
    }
}

} // namespace host
