#include "handles/native_wrapper.h"

#include <mutex>
#include <unordered_set>

namespace tess::r {

namespace {

// Finalizers run on whichever thread runs R at the time; the lock keeps the
// table whole whatever the baton does.
struct live_wrappers {
    std::mutex lock;
    std::unordered_set<const void*> addresses;
};

// Never destroyed: R's exit finalizers may still delete wrappers after the
// library's static objects are gone.
live_wrappers& live() noexcept
{
    static live_wrappers* table = new live_wrappers;
    return *table;
}

} // namespace

native_wrapper::native_wrapper(wrapper_kind kind) : kind_(kind)
{
    live_wrappers& table = live();
    std::lock_guard guard(table.lock);
    table.addresses.insert(static_cast<const void*>(this));
}

native_wrapper::~native_wrapper()
{
    live_wrappers& table = live();
    std::lock_guard guard(table.lock);
    table.addresses.erase(static_cast<const void*>(this));
}

native_wrapper* native_wrapper::live_at(void* address) noexcept
{
    if (!address)
        return nullptr;
    live_wrappers& table = live();
    std::lock_guard guard(table.lock);
    return table.addresses.contains(address) ? static_cast<native_wrapper*>(address) : nullptr;
}

dataset_share share_dataset(dataset_object* dataset)
{
    if (!dataset)
        return {};
    return dataset_share(dataset, [](dataset_object* d) { d->destroy(1); });
}

} // namespace tess::r
