// The library's dataset_object: one host dataset as the R side holds it. It
// keeps the object a lookup found (a layer, a workspace, a table ...) and the
// dataset interface of the data behind it, and asks the host afresh on
// every operation.
#pragma once

#include "dataset_object.h"

#include "winc/atl.h"

namespace stelmar {
struct dataset;
}

namespace tess {

class host_dataset_object final : public dataset_object {
public:
    // `opened` must not be null.
    explicit host_dataset_object(IUnknown* opened);
    host_dataset_object(const host_dataset_object&) = delete;
    host_dataset_object& operator=(const host_dataset_object&) = delete;

    void destroy(unsigned flags) noexcept override;
    const char* type_name() noexcept override;
    bool is_table() noexcept override;
    bool is_feature_class() noexcept override;
    VARIANT props() noexcept override;
    VARIANT metadata() noexcept override;
    VARIANT shape_info() noexcept override;
    VARIANT sr() noexcept override;
    VARIANT extent() noexcept override;
    VARIANT fields() noexcept override;
    children_list children() noexcept override;
    std::vector<column_record*> select(const std::vector<wide_string>& fields, const wide_string& where_clause,
                                       bool selected, const sr_spec& sr, bool densify,
                                       int geometry_format) noexcept override;

    IUnknown* opened() const noexcept { return opened_; }
    // May be null: what was found holds no dataset this library reads.
    stelmar::dataset* dataset() const noexcept { return dataset_; }

private:
    ~host_dataset_object() = default;

    CComPtr<IUnknown> opened_;
    CComPtr<stelmar::dataset> dataset_;
};

// A new dataset_object for a non-null object, else null.
dataset_object* wrap_dataset(IUnknown* object);

// The object's dataset interface, not a new reference; null for null. Every
// dataset_object the library hands out is a host_dataset_object.
stelmar::dataset* dataset_of(dataset_object* object) noexcept;

} // namespace tess
