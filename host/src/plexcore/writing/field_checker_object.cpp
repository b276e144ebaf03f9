// The field checker: field names corrected by the rules of a workspace.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/store_handle.h"
#include "datasets/workspace_object.h"
#include "writing/name_rules.h"
#include "writing/schema.h"

#include "stelmar/field_checker.h"

#include <vector>

namespace host {
namespace {

// Holds the list handed back as a field checker's errors, one entry per correction, so a field
// fixed for several reasons appears once for each reason, in the order they were made.
class check_errors_object final : public com_object<check_errors_object, stelmar::field_check_errors> {
public:
    explicit check_errors_object(std::vector<name_correction> items) : items_(std::move(items)) {}

    // The count is the number of corrections, not the number of fields.
    HRESULT get_count(LONG* count) override { return put_long(LONG(items_.size()), count); }
    HRESULT get_error(LONG index, LONG* field_index, LONG* error) override
    {
        // Both out pointers are checked before the index, so a null pointer gives E_POINTER even
        // when the index is out of range; valid indexes run from 0 to count minus one.
        if (field_index == nullptr || error == nullptr) return E_POINTER;
        if (index < 0 || std::size_t(index) >= items_.size())
            return index_outside("error", index, items_.size());
        *field_index = LONG(items_[std::size_t(index)].field);
        *error = items_[std::size_t(index)].error;
        return S_OK;
    }

private:
    std::vector<name_correction> items_;
};

class field_checker_object final : public com_object<field_checker_object, stelmar::field_checker> {
public:
    // A null workspace puts the basic rules back. A workspace that is not one of the host's gives
    // E_INVALIDARG and leaves the earlier rules in place.
    HRESULT put_validate_workspace(IUnknown* workspace) override
    {
        if (workspace == nullptr) {
            rules_ = name_rules::basic;
            return S_OK;
        }
        const auto store = store_of_workspace(workspace);
        if (!store) return report_failure(E_INVALIDARG, u"the field checker needs one of the host's workspaces");
        rules_ = rules_of(store->kind());
        return S_OK;
    }

    HRESULT validate(stelmar::fields* input, stelmar::field_check_errors** errors, stelmar::fields** fixed) override
    {
        // Both outputs are cleared first and only filled once everything is built, so every
        // failure leaves them null.
        if (errors != nullptr) *errors = nullptr;
        if (fixed != nullptr) *fixed = nullptr;
        if (input == nullptr) return E_POINTER;
        return guarded([&]() -> HRESULT {
            std::vector<std::u16string> names;
            for (const field_spec& spec : read_schema(*input)) names.push_back(spec.name);
            std::vector<name_correction> corrections;
            // The corrected names keep the input's order and count, so corrected[i] is the new
            // name of field i.
            const auto corrected = correct_field_names(names, rules_, &corrections);
            // With nothing to correct, the input itself is handed back as the fixed fields with
            // one more reference, and the errors stay null.
            if (corrections.empty()) {
                if (fixed != nullptr) {
                    input->AddRef();
                    *fixed = input;
                }
                return S_OK;
            }
            std::vector<CComPtr<stelmar::field>> items;
            // Every field is copied, renamed or not, so the fixed fields keep all the input fields
            // in their order; this relies on get_field's indexes following read_schema's order.
            for (std::size_t i = 0; i < names.size(); ++i) {
                CComPtr<stelmar::field> original;
                HRESULT hr = input->get_field(LONG(i), &original);
                if (FAILED(hr)) return hr;
                CComPtr<stelmar::field> copy;
                hr = copy_field_renamed(*original, corrected[i], &copy);
                if (FAILED(hr)) return hr;
                items.push_back(std::move(copy));
            }
            CComPtr<stelmar::fields> made;
            HRESULT hr = make_editable_fields(std::move(items), &made);
            if (FAILED(hr)) return hr;
            CComPtr<stelmar::field_check_errors> listed;
            // The corrections are moved into the errors object, so they are not used after this
            // call.
            hr = check_errors_object::create_instance(winc::iid_of<stelmar::field_check_errors>(),
                                                      reinterpret_cast<void**>(&listed), std::move(corrections));
            if (FAILED(hr)) return hr;
            if (fixed != nullptr) *fixed = made.Detach();
            if (errors != nullptr) *errors = listed.Detach();
            return S_OK;
        });
    }

private:
    // The basic rules apply until a workspace is set.
    name_rules rules_ = name_rules::basic;
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_field_checker(REFIID riid, void** object)
{
    return host::field_checker_object::create_instance(riid, object);
}

} // namespace plexcore
