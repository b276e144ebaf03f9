#include "spatial_reference/spatial_reference_conversion.h"

#include "spatial_reference/conversion_caches.h"
#include "spatial_reference/epsg_code.h"
#include "spatial_reference/gdal_library.h"
#include "spatial_reference/projection_engine.h"
#include "spatial_reference/spatial_reference.h"
#include "spatial_reference/text_conversion.h"

#include <array>
#include <cstring>
#include <optional>

namespace tess {
namespace {

// An OSR handle of the binding, destroyed with it.
class gdal_reference {
public:
    explicit gdal_reference(const gdal_binding& gdal) : gdal_(gdal), handle_(gdal.new_spatial_reference(nullptr)) {}
    ~gdal_reference()
    {
        if (handle_) gdal_.destroy_spatial_reference(handle_);
    }
    gdal_reference(const gdal_reference&) = delete;
    gdal_reference& operator=(const gdal_reference&) = delete;
    ogr_srs_handle get() const { return handle_; }

private:
    const gdal_binding& gdal_;
    ogr_srs_handle handle_;
};

// A dialect morph that throws does not stop the conversion.
void morph(ogr_error (*morph_fn)(ogr_srs_handle), ogr_srs_handle handle)
{
    if (!morph_fn) return;
    try {
        morph_fn(handle);
    } catch (...) {
    }
}

// Runs GDAL's export and takes its text, which GDAL allocated and frees.
std::string exported(const gdal_binding& gdal, ogr_error (*export_fn)(ogr_srs_handle, char**), ogr_srs_handle handle)
{
    char* text = nullptr;
    const ogr_error error = export_fn(handle, &text);
    std::string result;
    try {
        if (error == 0 && text) result = text;
    } catch (...) {
        gdal.free_text(text);
        throw;
    }
    gdal.free_text(text);
    return result;
}

// A failed conversion is an empty text, nothing more: GDAL's messages about
// it ("ERROR 1: PROJ: proj_create: ...") must not reach the terminal beside
// R's console. GDAL's quiet handler still passes on debug output.
class gdal_messages_quiet {
public:
    explicit gdal_messages_quiet(const gdal_binding& gdal) noexcept
        : pop_(gdal.push_error_handler && gdal.quiet_error_handler ? gdal.pop_error_handler : nullptr)
    {
        if (pop_) gdal.push_error_handler(gdal.quiet_error_handler);
    }
    gdal_messages_quiet(const gdal_messages_quiet&) = delete;
    gdal_messages_quiet& operator=(const gdal_messages_quiet&) = delete;
    ~gdal_messages_quiet()
    {
        if (pop_) pop_();
    }

private:
    void (*pop_)();
};

std::string proj4_through_gdal(const std::string& wkt)
{
    gdal_binding gdal{};
    if (!load_gdal(gdal)) return {};
    const gdal_messages_quiet quiet(gdal);
    gdal_reference reference(gdal);
    if (!reference.get()) return {};
    std::string input = wkt; // the import moves a pointer along the text
    char* cursor = input.data();
    gdal.import_from_wkt(reference.get(), &cursor);
    morph(gdal.morph_from_vendor_dialect, reference.get());
    return exported(gdal, gdal.export_to_proj4, reference.get());
}

std::string wkt_through_gdal(const std::string& proj4)
{
    gdal_binding gdal{};
    if (!load_gdal(gdal) || !gdal.import_from_proj4 || !gdal.export_to_wkt) return {};
    const gdal_messages_quiet quiet(gdal);
    gdal_reference reference(gdal);
    if (!reference.get()) return {};
    if (gdal.import_from_proj4(reference.get(), proj4.c_str()) != 0) return {};
    morph(gdal.morph_to_vendor_dialect, reference.get());
    return exported(gdal, gdal.export_to_wkt, reference.get());
}

std::string wkt_through_projection_engine(const std::string& text)
{
    projection_engine_binding engine{};
    if (!load_projection_engine(engine)) return {};
    // The engine's handle is left to it: it offers no release.
    const loxo_coordsys system = engine.coordsys_from_string(text.c_str());
    if (!system) return {};
    std::array<char, projection_engine_buffer_bytes> buffer{};
    const char* result = engine.coordsys_to_string(system, buffer.data());
    return bounded_text(result, buffer.data(), buffer.size());
}

// Asks the host for the code's reference each time: the result is neither
// trimmed nor cached.
std::string wkt_from_epsg_code(const std::string& text)
{
    const std::optional<int32_t> code = epsg_code(text);
    if (!code || *code < 1) return {};
    sr_spec spec;
    spec.wkid = *code;
    spatial_reference_ptr reference;
    if (!make_spatial_reference(spec, reference, true)) return {};
    const wide_string wkt = spatial_reference_wkt(reference);
    reference.Release();
    return utf16_to_utf8(wkt.c_str());
}

// Host objects may describe their failures in the thread's error object. The
// conversions report nothing, so they leave the channel as they found it: a
// stale host text would otherwise explain some later failure.
class error_channel_kept {
public:
    error_channel_kept() noexcept
    {
        if (GetErrorInfo(0, &saved_) != S_OK) saved_ = nullptr;
    }
    ~error_channel_kept()
    {
        SetErrorInfo(0, saved_);
        if (saved_) saved_->Release();
    }
    error_channel_kept(const error_channel_kept&) = delete;
    error_channel_kept& operator=(const error_channel_kept&) = delete;

private:
    IErrorInfo* saved_ = nullptr;
};

std::string cached_or_gdal_proj4(const std::string& wkt)
{
    const conversion_cache& cache = wkt_to_proj4_cache();
    if (auto hit = cache.find(wkt); hit != cache.end()) return hit->second;
    std::string proj4 = proj4_through_gdal(wkt);
    trim_trailing_blanks(proj4);
    if (!proj4.empty() && !wkt.empty()) remember_conversion(proj4, wkt);
    return proj4;
}

} // namespace

void trim_trailing_blanks(std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

std::string bounded_text(const char* text, const char* buffer, size_t buffer_size)
{
    if (!text) return {};
    // A text outside the buffer gets the buffer's bound too.
    size_t bound = buffer_size;
    if (text >= buffer && text < buffer + buffer_size) bound = static_cast<size_t>(buffer + buffer_size - text);
    const size_t length = strnlen(text, bound);
    if (length == bound) return {};
    return std::string(text, length);
}

std::string proj4_from_wkt(const std::string& wkt)
{
    const error_channel_kept channel;
    return cached_or_gdal_proj4(wkt);
}

std::string proj4_from_wkid(int32_t wkid)
{
    const error_channel_kept channel;
    sr_spec spec;
    spec.wkid = wkid;
    spatial_reference_ptr reference;
    if (!make_spatial_reference(spec, reference, true)) return {};
    const std::string wkt = utf16_to_utf8(spatial_reference_wkt(reference).c_str());
    reference.Release();
    return cached_or_gdal_proj4(wkt);
}

std::string wkt_from_proj4(const std::string& proj4)
{
    const error_channel_kept channel;
    const conversion_cache& cache = proj4_to_wkt_cache();
    if (auto hit = cache.find(proj4); hit != cache.end()) return hit->second;
    std::string wkt = wkt_through_gdal(proj4);
    if (wkt.empty()) wkt = wkt_through_projection_engine(proj4);
    if (!wkt.empty()) {
        trim_trailing_blanks(wkt);
        if (!wkt.empty() && !proj4.empty()) remember_conversion(proj4, wkt);
        return wkt;
    }
    return wkt_from_epsg_code(proj4);
}

} // namespace tess
