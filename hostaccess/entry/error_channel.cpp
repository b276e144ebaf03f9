#include "entry/error_channel.h"

#include "winc/atl.h"

namespace tess {
namespace {

// Makes the error object first: when that fails the text is lost without a
// word, as the platform's own error objects would lose it.
template <class CopyText>
void install_error_object(CopyText copy_text)
{
    CComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(&created)) || !created) return;
    CComBSTR description;
    description.Attach(copy_text());
    created->SetDescription(description);
    // A failed query hands SetErrorInfo a null pointer, which empties the
    // thread's error object rather than leaving an older text behind.
    CComQIPtr<IErrorInfo> info(static_cast<IUnknown*>(created.p));
    SetErrorInfo(0, info);
}

} // namespace

void set_error_info(const char16_t* text)
{
    install_error_object([text] {
        BSTR copy = SysAllocString(text);
        if (text && !copy) AtlThrow(E_OUTOFMEMORY);
        return copy;
    });
}

void set_error_info_bstr(BSTR text)
{
    install_error_object([text] {
        if (!text) return BSTR(nullptr);
        BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
        if (!copy) AtlThrow(E_OUTOFMEMORY);
        return copy;
    });
}

void set_error_info_unless_described(const char16_t* text)
{
    const wide_string described = com_error_text();
    set_error_info(described.empty() ? text : described.c_str());
}

wide_string com_error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    CComBSTR description;
    if (FAILED(info->GetDescription(&description)) || !description) return {};
    return wide_string(static_cast<const char16_t*>(description));
}

} // namespace tess
