/*
 * Builds host spatial references through the host's factory object and reads their WKT back.
 * make_spatial_reference makes a new factory on each call, tries the code, then the text, then the
 * unknown coordinate system, and gives whatever it got the default resolution.
 * spatial_reference_wkt asks for the length first, then exports into a zeroed buffer of that
 * length.
 */
#include "spatial_reference/spatial_reference.h"

#include "stelmar/class_ids.h"

#include <algorithm>
#include <utility>

namespace tess {
namespace {

CComPtr<stelmar::spatial_reference> from_code(stelmar::spatial_reference_factory* factory, LONG code)
{
    CComPtr<stelmar::spatial_reference> reference;
    // Released on failure, so the caller sees null whatever the factory left in the out pointer.
    if (FAILED(factory->create_from_factory_code(code, &reference))) reference.Release();
    return reference;
}

// WKT first; a text that is not WKT may name a predefined reference.
CComPtr<stelmar::spatial_reference> from_text(stelmar::spatial_reference_factory* factory, const wide_string& text)
{
    CComBSTR bstr(static_cast<int>(text.size()), text.data());
    CComPtr<stelmar::spatial_reference> reference;
    LONG chars_read = 0;
    if (SUCCEEDED(factory->create_from_text(bstr, &chars_read, &reference))) return reference;
    reference.Release();

    CComPtr<stelmar::predefined_entry> entry;
    // Only S_OK counts as a match; S_FALSE or a null entry returns the reference, which is null
    // after the release above.
    if (factory->find_predefined(bstr, &entry) != S_OK || !entry) return reference;
    LONG code = 0;
    entry->get_factory_code(&code);
    return from_code(factory, code);
}

// A new reference takes the host's default domain and resolution.
void apply_default_resolution(stelmar::spatial_reference* reference)
{
    // A reference without the resolution interface is left as the factory made it.
    CComQIPtr<stelmar::spatial_reference_resolution> resolution(reference);
    if (!resolution) return;
    resolution->set_default_domain();
    resolution->set_default_xy_resolution();
    resolution->set_default_z_resolution();
    resolution->set_default_m_resolution();
}

} // namespace

bool make_spatial_reference(const sr_spec& spec, spatial_reference_ptr& out, bool strict)
{
    CComPtr<stelmar::spatial_reference_factory> factory;
    if (FAILED(factory.CoCreateInstance(stelmar::clsid::spatial_reference_factory)) || !factory) return false;

    CComPtr<stelmar::spatial_reference> reference;
    // A WKID of 0 or below skips the code lookup; with wkid 4326 and a text, the text is tried
    // only when the host rejects 4326.
    if (spec.wkid > 0) reference = from_code(factory, spec.wkid);
    if (!reference && !spec.text.empty()) reference = from_text(factory, spec.text);
    if (!reference) {
        if (strict) return false;
        // Failure here is ignored: out then receives null and the result is still true.
        reference.CoCreateInstance(stelmar::clsid::unknown_coordinate_system);
    }
    if (reference) apply_default_resolution(reference);
    out = std::move(reference);
    return true;
}

wide_string spatial_reference_wkt(stelmar::spatial_reference* reference)
{
    if (!reference) return {};
    LONG length = 0;
    reference->get_text_length(&length);
    if (length < 0) AtlThrow(E_INVALIDARG);
    if (length == 0) return {};
    CComBSTR buffer(static_cast<int>(length)); // throws E_OUTOFMEMORY
    const BSTR text = buffer;
    // A reference that writes nothing then reads as empty, not as garbage.
    std::fill_n(text, length, u'\0');
    reference->export_text(text, length);
    size_t end = 0;
    while (end < static_cast<size_t>(length) && text[end] != u'\0') ++end;
    return wide_string(text, end);
}

} // namespace tess
