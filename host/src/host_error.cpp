#include "host_error.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/text.h"

#include <string>

namespace host {
namespace {

// Without MB_ERR_INVALID_CHARS malformed input becomes U+FFFD, so a damaged
// message from a library still reaches the user.
std::u16string widen(std::string_view utf8)
{
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), needed);
    return wide;
}

} // namespace

HRESULT report_failure(HRESULT hr, std::u16string_view text) noexcept
{
    try {
        CComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(&create))) return hr;
        // SetDescription reads up to a terminator, which a view lacks.
        std::u16string description(text);
        create->SetDescription(description.data());
        CComPtr<IErrorInfo> info;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        SetErrorInfo(0, info);
    } catch (...) {
        // Out of memory while copying: the text is lost, the failure is not.
    }
    return hr;
}

HRESULT report_failure(HRESULT hr, std::string_view utf8_text) noexcept
{
    try {
        return report_failure(hr, widen(utf8_text));
    } catch (...) {
        return hr;
    }
}

} // namespace host
