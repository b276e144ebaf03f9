/*
 * Provides a layer's dataset interface as a separate reference-counted object. Dataset calls go to
 * the layer's data, and queries for any other interface go to the layer. The face keeps both the
 * layer and the data alive, and it reports its creation and destruction through object_created and
 * object_destroyed.
 */
#include "open_map/dorrin/layer_dataset_face.h"

#include "datasets/object_support.h"
#include "module_lock.h"

#include "stelmar/dataset.h"

#include <atomic>

namespace host {
namespace {

class layer_dataset_face final : public stelmar::dataset {
public:
    layer_dataset_face(IUnknown* layer, IUnknown* data) : layer_(layer), data_(data) { object_created(); }
    layer_dataset_face(const layer_dataset_face&) = delete;
    layer_dataset_face& operator=(const layer_dataset_face&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        // Every other interface, including IUnknown, comes from the layer. This keeps identity
        // comparisons pointing at the layer, not at this face.
        if (riid != winc::iid_of<stelmar::dataset>()) return layer_->QueryInterface(riid, object);
        *object = static_cast<stelmar::dataset*>(this);
        AddRef();
        return S_OK;
    }
    // The count starts at 0, so whoever creates a face must AddRef it before handing it out.
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        // Deleting the face releases its references to the layer and the data.
        if (left == 0) delete this;
        return left;
    }

    HRESULT get_type(LONG* type) override { return data() ? data_->get_type(type) : missing(); }
    HRESULT get_name(BSTR* name) override { return data() ? data_->get_name(name) : missing(); }
    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        return data() ? data_->get_can_delete(can_delete) : missing();
    }
    HRESULT delete_dataset() override { return data() ? data_->delete_dataset() : missing(); }
    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        return data() ? data_->get_property_set(properties) : missing();
    }

private:
    // The destructor is private, so the face can be deleted only by Release at a count of zero.
    ~layer_dataset_face() { object_destroyed(); }

    bool data() const { return data_ != nullptr; }
    static HRESULT missing() { return report_failure(E_FAIL, u"the layer's data is missing"); }

    std::atomic<ULONG> refs_{0};
    CComPtr<IUnknown> layer_;
    // Data that does not answer the dataset interface leaves this null. Every dataset call then
    // fails with the missing-data error.
    CComQIPtr<stelmar::dataset> data_;
};

} // namespace

HRESULT make_layer_dataset_face(IUnknown* layer, IUnknown* data, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        // AddRef comes first so that the QueryInterface count cannot drop to zero too early. If
        // QueryInterface fails, the Release brings the count to 0 and deletes the face.
        auto* face = new layer_dataset_face(layer, data);
        face->AddRef();
        const HRESULT hr = face->QueryInterface(winc::iid_of<stelmar::dataset>(), out);
        face->Release();
        return hr;
    });
}

} // namespace host
