// What an R object's native handle points to: a wrapper that owns, or shares,
// the host-access library's objects. Wrappers are deleted only through their
// handle (its finalizer, or object.release_internals).
#pragma once

#include "dataset_object.h"
#include "r/r_api.h"
#include "raster_object.h"

#include <memory>

namespace tess::r {

enum class wrapper_kind { dataset, raster };

class native_wrapper {
public:
    native_wrapper(const native_wrapper&) = delete;
    native_wrapper& operator=(const native_wrapper&) = delete;
    virtual ~native_wrapper();

    wrapper_kind kind() const noexcept { return kind_; }

    // The live wrapper at address; null for anything else (a deleted wrapper,
    // a foreign pointer), so that no address is ever taken for a wrapper it
    // is not.
    static native_wrapper* live_at(void* address) noexcept;

protected:
    // Registers the wrapper as live; throws std::bad_alloc.
    explicit native_wrapper(wrapper_kind kind);

private:
    wrapper_kind kind_;
};

// A dataset_object kept alive by every wrapper that shares it; the last one
// destroys it through its own operation.
using dataset_share = std::shared_ptr<dataset_object>;
// Adopts dataset (null gives an empty share). Should making the share fail,
// the dataset is destroyed before the exception leaves.
dataset_share share_dataset(dataset_object* dataset);

class object_wrapper final : public native_wrapper {
public:
    object_wrapper() : native_wrapper(wrapper_kind::dataset) {}
    // Empty until dataset.open fills it.
    dataset_share dataset;
};

struct raster_destroyer {
    void operator()(raster_object* raster) const noexcept { raster->destroy(1); }
};

struct raster_source;

class raster_wrapper final : public native_wrapper {
public:
    raster_wrapper() : native_wrapper(wrapper_kind::raster) {}
    // raster.create's work (routines/raster/raster_creation.cpp): the raster
    // from source, then the arguments no step read applied as properties.
    // False when no raster came of it; what went wrong is reported, or left
    // in the host-access library's last error.
    bool create(const raster_source& source, SEXP arguments);
    // Members go in reverse order: the committed dataset first, then the
    // raster itself.
    std::unique_ptr<raster_object, raster_destroyer> raster;
    // The dataset the last raster.commit returned, empty before that.
    dataset_share committed;
};

} // namespace tess::r
