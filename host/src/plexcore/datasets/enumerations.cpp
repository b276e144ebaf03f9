/*
 * Enumerations hold a vector of item references and hand them out in order from a position that
 * reset sets back to zero. The name enumeration first wraps each named_type in its own
 * dataset_name object, then enumerates those objects.
 */
#include "datasets/enumerations.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

namespace host {
namespace {

class dataset_name_object final : public com_object<dataset_name_object, stelmar::dataset_name> {
public:
    explicit dataset_name_object(named_type item) : item_(std::move(item)) {}

    HRESULT get_name(BSTR* name) override { return put_utf8(item_.name, name); }
    HRESULT get_type(LONG* type) override { return put_long(item_.type, type); }

private:
    named_type item_;
};

template <class Item, class Enumeration>
class enumeration_object final : public com_object<enumeration_object<Item, Enumeration>, Enumeration> {
public:
    explicit enumeration_object(std::vector<CComPtr<Item>> items) : items_(std::move(items)) {}

    HRESULT next(Item** item) override
    {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        // Past the last item, every call returns S_FALSE with null until reset is called.
        if (position_ >= items_.size()) return S_FALSE;
        // CopyTo adds a reference for the caller, and the enumeration keeps its own, so the same
        // item can be handed out again after reset.
        items_[position_++].CopyTo(item);
        return S_OK;
    }

    HRESULT reset() override
    {
        position_ = 0;
        return S_OK;
    }

private:
    std::vector<CComPtr<Item>> items_;
    std::size_t position_ = 0;
};

} // namespace

HRESULT make_dataset_enumeration(std::vector<CComPtr<stelmar::dataset>> items, stelmar::enum_dataset** out)
{
    using object = enumeration_object<stelmar::dataset, stelmar::enum_dataset>;
    return object::create_instance(winc::iid_of<stelmar::enum_dataset>(), reinterpret_cast<void**>(out),
                                   std::move(items));
}

HRESULT make_name_enumeration(const std::vector<named_type>& items, stelmar::enum_dataset_name** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // If any name object cannot be made, its failure is returned and no enumeration is made; the
    // names already built are released along with the vector.
    return guarded([&] {
        std::vector<CComPtr<stelmar::dataset_name>> names;
        names.reserve(items.size());
        for (const named_type& item : items) {
            CComPtr<stelmar::dataset_name> name;
            const HRESULT hr = dataset_name_object::create_instance(
                winc::iid_of<stelmar::dataset_name>(), reinterpret_cast<void**>(&name), item);
            if (FAILED(hr)) return hr;
            names.push_back(std::move(name));
        }
        using object = enumeration_object<stelmar::dataset_name, stelmar::enum_dataset_name>;
        return object::create_instance(winc::iid_of<stelmar::enum_dataset_name>(),
                                       reinterpret_cast<void**>(out), std::move(names));
    });
}

} // namespace host
