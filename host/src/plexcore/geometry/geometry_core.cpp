/*
 * Holds a geometry's host type, its OGR shape, its spatial reference and the last shape-buffer
 * export, keyed by the flags it was made with. The paths that alter coordinates here (change,
 * replace, make_empty) clear that cached export, so bytes cached before a change are not handed
 * back after it. renew instead resets a point's core in place and keeps its storage.
 */
#include "geometry/geometry_core.h"

#include "geometry/canonical_shape.h"

#include <ogr_geometry.h>

namespace host {

geometry_core::geometry_core(LONG type, std::unique_ptr<OGRGeometry> shape)
    : type_(type), shape_(std::move(shape)), empty_as_made_(shape_ == nullptr)
{
    // empty_as_made_ was set from the null shape before this line replaces it, so it stays true
    // for the empty shape built here.
    if (empty_as_made_) shape_ = empty_shape(type, false, false);
}

geometry_core::~geometry_core() = default;

bool geometry_core::has_z() const { return shape_->Is3D() != FALSE; }
bool geometry_core::has_m() const { return shape_->IsMeasured() != FALSE; }
bool geometry_core::is_empty() const { return shape_->IsEmpty() != FALSE; }

OGRGeometry& geometry_core::change()
{
    // The mark is cleared even if the caller only reads through the returned reference, so a later
    // make_empty rebuilds.
    empty_as_made_ = false;
    // With -1 as the cached flags, cached_export misses for any real flags.
    cached_flags_ = -1;
    cached_bytes_.clear();
    return *shape_;
}

void geometry_core::replace(std::unique_ptr<OGRGeometry> shape)
{
    // change() drops the cache and the made-empty mark before the old shape is destroyed by the
    // move.
    change();
    shape_ = std::move(shape);
}

bool geometry_core::renew()
{
    if (type_ != stelmar::geometry_type::point || wkbFlatten(shape_->getGeometryType()) != wkbPoint) return false;
    make_empty_point(*shape_->toPoint());
    empty_as_made_ = true;
    reference_.Release();
    cached_flags_ = -1;
    // Swapping with a fresh vector releases the cached bytes' storage, where clear() would keep
    // their capacity.
    std::vector<std::byte>().swap(cached_bytes_);
    return true;
}

void geometry_core::make_empty()
{
    if (empty_as_made_) return;
    // Awareness is read from the shape being replaced, so a Z-aware geometry stays Z-aware once
    // emptied.
    replace(empty_shape(type_, has_z(), has_m()));
    empty_as_made_ = true;
}

const std::vector<std::byte>* geometry_core::cached_export(LONG flags) const
{
    return flags == cached_flags_ ? &cached_bytes_ : nullptr;
}

void geometry_core::cache_export(LONG flags, std::vector<std::byte> bytes)
{
    cached_bytes_ = std::move(bytes);
    cached_flags_ = flags;
}

} // namespace host
