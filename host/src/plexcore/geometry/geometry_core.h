// What every host geometry holds: its type, its coordinates in the canonical
// OGR form of the type (canonical_shape.h) and its spatial reference. The COM
// classes (geometry_classes.h) answer their interfaces from it.
#pragma once

#include "stelmar/geometry.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"

#include <cstddef>
#include <memory>
#include <vector>

class OGRGeometry;

namespace host {

class geometry_core {
public:
    // A null `shape` stands for the empty shape of the type, neither Z- nor
    // M-aware.
    geometry_core(LONG type, std::unique_ptr<OGRGeometry> shape);
    virtual ~geometry_core();
    geometry_core(const geometry_core&) = delete;
    geometry_core& operator=(const geometry_core&) = delete;

    LONG type() const { return type_; }
    const OGRGeometry& shape() const { return *shape_; }
    bool has_z() const;
    bool has_m() const;
    bool is_empty() const;

    // Every change of the coordinates goes through one of these, so that
    // what is derived from them (the last shape buffer) is forgotten.
    OGRGeometry& change();
    void replace(std::unique_ptr<OGRGeometry> shape);
    // Drops every coordinate; the awareness stays. A geometry still as it was
    // made empty is left alone: writers make one per row and empty it first.
    void make_empty();

    // Back to the state of a core made with a null shape, keeping the
    // storage, for an object made anew from a released one. Only a point's
    // core can; false leaves the core as it was.
    bool renew();

    // The COM references held on the object this core belongs to.
    virtual ULONG references() const noexcept = 0;

    stelmar::spatial_reference* reference() const { return reference_; }
    void set_reference(stelmar::spatial_reference* reference) { reference_ = reference; }

    // The bytes of the last shape-buffer export, kept between the size
    // request and the export that follows it.
    const std::vector<std::byte>* cached_export(LONG flags) const;
    void cache_export(LONG flags, std::vector<std::byte> bytes);

private:
    LONG type_;
    std::unique_ptr<OGRGeometry> shape_;
    bool empty_as_made_;
    CComPtr<stelmar::spatial_reference> reference_;
    LONG cached_flags_ = -1;
    std::vector<std::byte> cached_bytes_;
};

} // namespace host
