/*
 * Holds one reader's claim on a named layer and the layer settings that come with it. acquire
 * looks the layer up through ref_ on every call and claims it for this session. It applies the
 * plan's where clause and ignored fields, then rewinds, whenever the layer pointer changed, the
 * claim result is false, or the settings were dropped. finish releases the claim and, when the
 * release returns true and the layer still exists, clears those settings. suspend only drops
 * derived state and the configured flag, so the next acquire sets everything up again.
 */
#include "datasets/layer_session.h"

#include "datasets/gdal_errors.h"
#include "datasets/gdal_messages.h"

#include <cpl_string.h>
#include <ogrsf_frmts.h>

#include <stdexcept>

namespace host {
namespace {

void clear_settings(OGRLayer& layer) noexcept
{
    // Results are discarded because this runs from noexcept cleanup, where a failure has nowhere
    // to go.
    gdal_quiet quiet;
    (void)layer.SetAttributeFilter(nullptr);
    (void)layer.SetIgnoredFields(nullptr);
    // Rewinds so that whoever reads the layer next starts from its first row.
    layer.ResetReading();
}

} // namespace

layer_session::~layer_session() { finish(); }

OGRLayer* layer_session::live_layer() const noexcept
{
    if (layer_ == nullptr) return nullptr;
    // If the store has since swapped its dataset, the old pointer is returned without a lookup,
    // because the store keeps replaced datasets open.
    if (ref_.store->gdal() != dataset_) return layer_;
    // Same dataset: the layer counts as live only if a fresh lookup by name still yields this
    // exact pointer, so a deleted or replaced layer gives null.
    return ref_.find() == layer_ ? layer_ : nullptr;
}

OGRLayer& layer_session::acquire(bool& fresh)
{
    OGRLayer& layer = ref_.layer();
    if (&layer != layer_) {
        // First use, or the layer was replaced by one of the same name.
        if (layer_ != nullptr) {
            // The old layer's dependent state and claim go before the pointer is overwritten;
            // otherwise the claim on the old layer would never be released.
            drop_layer_state();
            release_layer(layer_, this);
        }
        layer_ = &layer;
        dataset_ = ref_.store->gdal();
        configured_ = false;
    }
    // Settings are kept only when claim_layer returns true and they were applied before; reading
    // then continues where it stood.
    if (claim_layer(layer_, this) && configured_) {
        fresh = false;
        return layer;
    }
    configured_ = false;
    gdal_messages messages;
    // An empty clause becomes a null filter, which also removes any filter left by an earlier
    // setup.
    const char* where = plan_.where.empty() ? nullptr : plan_.where.c_str();
    if (layer.SetAttributeFilter(where) != OGRERR_NONE) {
        const std::string text = messages.text("the where clause '" + plan_.where + "' is not valid for '" +
                                               ref_.name + "'");
        // The claim is released before throwing, so a rejected clause never leaves the layer held
        // with half-applied settings.
        finish();
        throw std::runtime_error(text);
    }
    CPLStringList ignored;
    for (const std::string& name : plan_.ignored) ignored.AddString(name.c_str());
    if (layer.SetIgnoredFields(const_cast<const char**>(ignored.List())) != OGRERR_NONE) {
        const std::string text = messages.text("cannot choose the fields to read from '" + ref_.name + "'");
        finish();
        throw std::runtime_error(text);
    }
    // The filter or field set may have changed, so reading restarts; fresh tells the caller rows
    // come from the start.
    layer.ResetReading();
    configured_ = true;
    fresh = true;
    return layer;
}

void layer_session::finish() noexcept
{
    if (layer_ == nullptr) return;
    drop_layer_state();
    // The settings are cleared only when release_layer returns true and live_layer still finds the
    // layer.
    if (release_layer(layer_, this))
        if (OGRLayer* layer = live_layer()) clear_settings(*layer);
    configured_ = false;
}

void layer_session::suspend() noexcept
{
    drop_layer_state();
    configured_ = false;
}

} // namespace host
