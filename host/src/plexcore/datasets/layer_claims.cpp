/*
 * Keeps the map from each OGR layer to the layer_reader that currently owns its read state,
 * guarded by one mutex. Taking a claim suspends the previous holder; release removes a claim only
 * for its holder; suspend_reader evicts whoever holds the layer. Each suspend call is made after
 * the mutex is released.
 */
#include "datasets/layer_claims.h"

#include <map>
#include <mutex>

namespace host {
namespace {

struct claims {
    std::mutex lock;
    std::map<const OGRLayer*, layer_reader*> readers;
};

// Never destroyed: cursors released during static destruction still ask.
claims& the_claims()
{
    static claims* instance = new claims;
    return *instance;
}

} // namespace

bool claim_layer(OGRLayer* layer, layer_reader* reader)
{
    layer_reader* previous = nullptr;
    {
        claims& all = the_claims();
        std::lock_guard guard(all.lock);
        // The first claim of a layer inserts a null holder, which is then replaced by reader.
        layer_reader*& holder = all.readers[layer];
        // Reclaiming by the current holder changes nothing and suspends no one.
        if (holder == reader) return true;
        previous = holder;
        holder = reader;
    }
    // Suspended outside the lock, so a suspend that calls back into these functions does not block
    // on the non-recursive mutex.
    if (previous != nullptr) previous->suspend();
    return false;
}

bool release_layer(OGRLayer* layer, layer_reader* reader) noexcept
{
    claims& all = the_claims();
    std::lock_guard guard(all.lock);
    auto found = all.readers.find(layer);
    // A stale release by a reader that already lost the claim leaves the new holder's claim in
    // place.
    if (found == all.readers.end() || found->second != reader) return false;
    all.readers.erase(found);
    return true;
}

void suspend_reader(OGRLayer* layer) noexcept
{
    layer_reader* holder = nullptr;
    {
        claims& all = the_claims();
        std::lock_guard guard(all.lock);
        auto found = all.readers.find(layer);
        if (found == all.readers.end()) return;
        holder = found->second;
        // The claim is dropped before suspending, so the suspended reader must claim the layer
        // again to read.
        all.readers.erase(found);
    }
    if (holder != nullptr) holder->suspend();
}

} // namespace host
