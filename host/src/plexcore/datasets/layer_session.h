// A reader's hold on its layer: the claim (layer_claims.h), the where clause
// as the layer's attribute filter and the unrequested fields as its ignored
// fields. The layer is found again at every acquire, so a reader whose
// layer was deleted fails cleanly; the settings are cleared when reading ends.
#pragma once

#include "datasets/layer_claims.h"
#include "datasets/layer_dataset.h"
#include "datasets/read_plan.h"

class GDALDataset;

namespace host {

class layer_session : public layer_reader {
public:
    layer_session(layer_ref ref, const read_plan& plan) : ref_(std::move(ref)), plan_(plan) {}
    virtual ~layer_session();
    layer_session(const layer_session&) = delete;
    layer_session& operator=(const layer_session&) = delete;

    const layer_ref& source() const { return ref_; }
    const read_plan& plan() const { return plan_; }

protected:
    // The layer claimed and set up for this reader; `fresh` is true when it
    // was (re)set, that is read from its start since. Throws
    // std::runtime_error when the layer is gone or rejects the where clause.
    OGRLayer& acquire(bool& fresh);
    // Reading is over: the claim and the layer's settings go.
    void finish() noexcept;
    // The layer as last acquired while it still exists, else null. A layer
    // of a GDAL dataset the store has since replaced (reopened for update)
    // still exists: the store keeps such datasets open while it lives.
    OGRLayer* live_layer() const noexcept;
    // Another reader took the layer: drop what depends on its state.
    virtual void drop_layer_state() noexcept {}

private:
    void suspend() noexcept final;

    layer_ref ref_;
    const read_plan& plan_;
    OGRLayer* layer_ = nullptr;
    GDALDataset* dataset_ = nullptr; // the store's dataset when layer_ was found
    bool configured_ = false;
};

} // namespace host
