// The class-identifier value object.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/uid.h"

namespace host {
namespace {

// Holds one GUID. It is set only from braced registry text and read back either as that text or as
// a raw GUID.
class uid_object final : public com_object<uid_object, stelmar::uid> {
public:
    HRESULT put_value(VARIANT value) override
    {
        // 38 characters are 32 hex digits, 4 hyphens and 2 braces. The length check refuses other
        // texts that CLSIDFromString accepts, such as ProgIDs.
        constexpr std::size_t registry_form = 38; // {8-4-4-4-12}
        GUID parsed{};
        if (value.vt != VT_BSTR || value.bstrVal == nullptr || SysStringLen(value.bstrVal) != registry_form ||
            CLSIDFromString(value.bstrVal, &parsed) != S_OK)
            return report_failure(E_INVALIDARG, u"a class id is a text of the form {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}");
        // When the value is refused, the object keeps its old value.
        value_ = parsed;
        return S_OK;
    }

    HRESULT get_value(VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        OLECHAR text[40];
        // 40 wide characters hold the 38-character text and its terminator.
        StringFromGUID2(value_, text, 40);
        BSTR copy = SysAllocString(text);
        if (copy == nullptr) return E_OUTOFMEMORY;
        // Only the out fields are written; the caller's VARIANT is overwritten without being
        // cleared first.
        value->vt = VT_BSTR;
        value->bstrVal = copy;
        return S_OK;
    }

    HRESULT get_guid(GUID* value) override
    {
        if (value == nullptr) return E_POINTER;
        *value = value_;
        return S_OK;
    }

private:
    GUID value_{};
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_uid(REFIID riid, void** object) { return host::uid_object::create_instance(riid, object); }

} // namespace plexcore
