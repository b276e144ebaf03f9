#include "entry/boundary.h"

#include "entry/error_channel.h"
#include "wide_string.h"

#include "winc/atl.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

namespace tess {
namespace {

constexpr char16_t out_of_memory_text[] = u"out of memory";

// An exception's text is meant to be UTF-8, but a file-system error carries
// the path's bytes as they are; whatever does not decode shows as U+FFFD.
wide_string widen_message(std::string_view text)
{
    bool ok = false;
    wide_string wide = winc::utf8_to_utf16(text, &ok);
    if (ok) return wide;
    wide.clear();
    for (char c : text) wide += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'\uFFFD';
    return wide;
}

wide_string hresult_text(HRESULT hr)
{
    if (hr == E_OUTOFMEMORY) return out_of_memory_text;
    char text[24];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(hr));
    return widen_message(text);
}

wide_string current_exception_text()
{
    try {
        throw;
    } catch (const CAtlException& e) {
        return hresult_text(static_cast<HRESULT>(e));
    } catch (const std::bad_alloc&) {
        return out_of_memory_text;
    } catch (const std::exception& e) {
        const wide_string text = widen_message(e.what());
        return text.empty() ? u"unexpected error" : text;
    } catch (...) {
        return u"unexpected error";
    }
}

} // namespace

void report_current_exception() noexcept
{
    try {
        set_error_info(current_exception_text().c_str());
    } catch (...) {
        // Out of memory for the text as well: the failure result must do.
    }
}

} // namespace tess
