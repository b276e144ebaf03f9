// CComBSTR: an owned BSTR. Constructors and assignments throw E_OUTOFMEMORY when
// a non-null source cannot be copied; the HRESULT members report it instead.
#pragma once

#include "winc/atl/exception.h"
#include "winc/guid.h"
#include "winc/text.h"
#include "winc/variant.h"

#include <compare>
#include <cstring>
#include <memory>
#include <string_view>

namespace winc::atl_detail {

inline std::u16string_view view_of(BSTR b) { return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view(); }

inline BSTR copy_bstr(BSTR b) { return b ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b)) : nullptr; }

// Narrow text in the thread's code page (UTF-8) as a new BSTR; `bytes` -1 means
// up to the terminator. Null for a null source and when out of memory.
inline BSTR narrow_to_bstr(const char* text, int bytes)
{
    if (!text) return nullptr;
    if (bytes < 0) bytes = int(std::strlen(text));
    if (bytes == 0) return SysAllocStringLen(u"", 0);
    int chars = MultiByteToWideChar(CP_THREAD_ACP, 0, text, bytes, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, UINT(chars > 0 ? chars : 0));
    if (out && chars > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, text, bytes, out, chars);
    return out;
}

} // namespace winc::atl_detail

class CComBSTR {
public:
    CComBSTR() noexcept = default;
    CComBSTR(std::nullptr_t) noexcept {}
    // `length` characters, left for the caller to fill.
    explicit CComBSTR(int length)
    {
        if (length < 0) AtlThrow(E_INVALIDARG);
        if (length > 0) own(SysAllocStringLen(nullptr, UINT(length)), true);
    }
    CComBSTR(int length, LPCOLESTR text)
    {
        if (length < 0) AtlThrow(E_INVALIDARG);
        if (length > 0) own(SysAllocStringLen(text, UINT(length)), true);
    }
    CComBSTR(int bytes, LPCSTR text)
    {
        if (bytes < 0) AtlThrow(E_INVALIDARG);
        if (bytes == 0) return;
        // Without a text, room for that many characters, as for wide text.
        own(text ? winc::atl_detail::narrow_to_bstr(text, bytes) : SysAllocStringLen(nullptr, UINT(bytes)), true);
    }
    CComBSTR(LPCOLESTR text) { own(SysAllocString(text), text != nullptr); }
    CComBSTR(LPCSTR text) { own(winc::atl_detail::narrow_to_bstr(text, -1), text != nullptr); }
    explicit CComBSTR(REFGUID guid)
    {
        OLECHAR text[39];
        StringFromGUID2(guid, text, 39);
        own(SysAllocString(text), true);
    }
    CComBSTR(const CComBSTR& other) { own(other.Copy(), other.m_str != nullptr); }
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& other)
    {
        if (this != std::addressof(other)) replace(other.Copy(), other.m_str != nullptr);
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& other) noexcept
    {
        if (this != std::addressof(other)) Attach(other.Detach());
        return *this;
    }
    // Copies before freeing, so assigning a text that lies inside m_str is safe.
    CComBSTR& operator=(LPCOLESTR text)
    {
        replace(SysAllocString(text), text != nullptr);
        return *this;
    }
    CComBSTR& operator=(LPCSTR text)
    {
        replace(winc::atl_detail::narrow_to_bstr(text, -1), text != nullptr);
        return *this;
    }
    CComBSTR& operator=(std::nullptr_t) noexcept
    {
        Empty();
        return *this;
    }

    unsigned int Length() const noexcept { return SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return SysStringByteLen(m_str); }

    operator BSTR() const noexcept { return m_str; }
    // For out-parameters; whatever the object held is the caller's to free first.
    BSTR* operator&() noexcept { return &m_str; }
    bool operator!() const noexcept { return m_str == nullptr; }

    // A copy keeping the exact byte length (odd counts included); null when out of memory.
    BSTR Copy() const noexcept { return winc::atl_detail::copy_bstr(m_str); }
    HRESULT CopyTo(BSTR* out) const noexcept
    {
        if (!out) return E_POINTER;
        *out = Copy();
        return (m_str && !*out) ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT CopyTo(VARIANT* out) const noexcept
    {
        if (!out) return E_POINTER;
        BSTR copy = Copy();
        if (m_str && !copy) return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        out->bstrVal = copy;
        return S_OK;
    }
    void Attach(BSTR text) noexcept
    {
        if (m_str != text) {
            SysFreeString(m_str);
            m_str = text;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR out = m_str;
        m_str = nullptr;
        return out;
    }
    void Empty() noexcept
    {
        SysFreeString(m_str);
        m_str = nullptr;
    }

    // Appends leave the text as it was when they fail.
    HRESULT Append(const CComBSTR& other) noexcept { return AppendBytes(reinterpret_cast<const char*>(other.m_str), other.ByteLength()); }
    HRESULT Append(LPCOLESTR text) noexcept
    {
        return text ? Append(text, int(std::char_traits<char16_t>::length(text))) : S_OK;
    }
    HRESULT Append(LPCOLESTR text, int length) noexcept
    {
        if (length < 0) return E_INVALIDARG;
        return AppendBytes(reinterpret_cast<const char*>(text), unsigned(length) * 2u);
    }
    HRESULT Append(OLECHAR c) noexcept { return Append(&c, 1); }
    HRESULT Append(LPCSTR text) noexcept
    {
        if (!text) return S_OK;
        CComBSTR wide;
        wide.m_str = winc::atl_detail::narrow_to_bstr(text, -1);
        return wide.m_str ? Append(wide) : E_OUTOFMEMORY;
    }
    HRESULT AppendBSTR(BSTR text) noexcept { return AppendBytes(reinterpret_cast<const char*>(text), SysStringByteLen(text)); }
    HRESULT AppendBytes(const char* bytes, unsigned int count) noexcept
    {
        if (count == 0) return S_OK;
        if (!bytes) return E_INVALIDARG;
        unsigned int old = ByteLength();
        if (count > ~0u - old) return E_OUTOFMEMORY;
        BSTR joined = SysAllocStringByteLen(nullptr, old + count);
        if (!joined) return E_OUTOFMEMORY;
        if (old) std::memcpy(joined, m_str, old);
        std::memcpy(reinterpret_cast<char*>(joined) + old, bytes, count);
        Attach(joined);
        return S_OK;
    }
    template <class Text> CComBSTR& operator+=(const Text& text)
    {
        HRESULT hr = Append(text);
        if (FAILED(hr)) AtlThrow(hr);
        return *this;
    }

    // Ordinal comparison of the UTF-16 units; a null text equals an empty one.
    bool operator==(const CComBSTR& other) const noexcept { return view() == other.view(); }
    std::strong_ordering operator<=>(const CComBSTR& other) const noexcept { return view() <=> other.view(); }
    // Against a plain text: null equals only null, as ATL compares it.
    bool operator==(LPCOLESTR text) const noexcept
    {
        if (!text || !m_str) return !text && !m_str;
        return view() == std::u16string_view(text);
    }
    bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }

    BSTR m_str = nullptr;

private:
    std::u16string_view view() const noexcept { return winc::atl_detail::view_of(m_str); }
    void own(BSTR fresh, bool source_given)
    {
        if (source_given && !fresh) AtlThrow(E_OUTOFMEMORY);
        m_str = fresh;
    }
    void replace(BSTR fresh, bool source_given)
    {
        if (source_given && !fresh) AtlThrow(E_OUTOFMEMORY);
        Attach(fresh);
    }
};
