// The factory makes references three ways: from a factory code, from WKT,
// and by the name of a predefined system, which PROJ's database supplies.
#include "com_object.h"
#include "ogr_reference.h"
#include "proj_database.h"
#include "reference_objects.h"

#include "winc/errors.h"
#include "winc/text.h"

#include <new>
#include <string>
#include <string_view>

namespace plexcore {
namespace {

// An entry holds only the code and display name found in PROJ's database; it keeps no link back to
// the database.
class predefined_entry_object final : public host::com_object<predefined_entry_object, stelmar::predefined_entry> {
public:
    predefined_entry_object(LONG code, std::u16string name) : code_(code), name_(std::move(name)) {}

    HRESULT get_factory_code(LONG* code) override
    {
        if (code == nullptr) return E_POINTER;
        *code = code_;
        return S_OK;
    }

    // Each call hands out a fresh BSTR of exactly the stored length, which the caller frees; on
    // allocation failure E_OUTOFMEMORY is returned and *name is left untouched.
    HRESULT get_name(BSTR* name) override
    {
        if (name == nullptr) return E_POINTER;
        BSTR copy = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        if (copy == nullptr) return E_OUTOFMEMORY;
        *name = copy;
        return S_OK;
    }

private:
    LONG code_;
    std::u16string name_;
};

// BSTRs from callers may be plain zero-terminated texts; both end at the
// first zero. Null means "no text"; text that is not UTF-16 has no UTF-8 form.
bool utf8_argument(BSTR text, std::string& utf8)
{
    if (text == nullptr) return false;
    bool ok = false;
    utf8 = winc::utf16_to_utf8(std::u16string_view(text), &ok);
    return ok;
}

// The exception boundary shared by the factory methods: allocation failures become E_OUTOFMEMORY,
// any other std::exception is reported as E_FAIL with its message, and exceptions not derived from
// std::exception pass through.
template <class Body>
HRESULT guarded(Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return host::report_failure(E_FAIL, e.what());
    }
}

class spatial_reference_factory final
    : public host::com_object<spatial_reference_factory, stelmar::spatial_reference_factory> {
public:
    // *reference is cleared before any work, so a failed call does not leave a stale pointer. The
    // reference is built from the code and then wrapped with that same code, so it keeps the code
    // it was asked for.
    HRESULT create_from_factory_code(LONG code, stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] {
            std::string error;
            auto srs = ogr_reference_from_code(code, error);
            if (!srs) return host::report_failure(E_INVALIDARG, error);
            return new_spatial_reference(std::move(srs), code, reference);
        });
    }

    // chars_read is optional and is zeroed first; it is set only when wrapping succeeds, and then
    // to the length of the whole text up to its first zero (a 40-character WKT gives 40), never to
    // a partial count.
    HRESULT create_from_text(BSTR text, LONG* chars_read, stelmar::spatial_reference** reference) override
    {
        if (chars_read != nullptr) *chars_read = 0;
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] {
            std::string wkt;
            if (!utf8_argument(text, wkt))
                return host::report_failure(E_INVALIDARG, u"the spatial-reference text is missing or not UTF-16");
            std::string error;
            auto srs = ogr_reference_from_wkt(wkt, error);
            if (!srs) return host::report_failure(E_INVALIDARG, error);
            // The caller supplies no code here, so it is derived from the parsed reference with
            // factory_code_of.
            const LONG code = factory_code_of(*srs);
            const HRESULT hr = new_spatial_reference(std::move(srs), code, reference);
            if (hr == S_OK && chars_read != nullptr)
                *chars_read = static_cast<LONG>(std::u16string_view(text).size());
            return hr;
        });
    }

    // S_FALSE with a null *entry means a well-formed name that PROJ's database does not know; a
    // null, empty or non-UTF-16 name is E_INVALIDARG instead.
    HRESULT find_predefined(BSTR name, stelmar::predefined_entry** entry) override
    {
        if (entry == nullptr) return E_POINTER;
        *entry = nullptr;
        return guarded([&] {
            std::string utf8;
            if (!utf8_argument(name, utf8) || utf8.empty())
                return host::report_failure(E_INVALIDARG, u"no spatial-reference name was given");
            const std::optional<crs_identity> found = find_crs_by_name(utf8);
            if (!found) return S_FALSE;
            return predefined_entry_object::create_instance(winc::iid_of<stelmar::predefined_entry>(),
                                                            reinterpret_cast<void**>(entry), found->code,
                                                            winc::utf8_to_utf16(found->name));
        });
    }
};

} // namespace

// This is the file's only exported entry point; the factory class itself sits in the anonymous
// namespace.
HRESULT create_spatial_reference_factory(REFIID riid, void** object)
{
    return spatial_reference_factory::create_instance(riid, object);
}

} // namespace plexcore
