// CA2W / CW2A: temporary conversions between narrow text in the thread's code
// page (UTF-8 on this platform) and UTF-16. A null source gives a null result.
#pragma once

#include "winc/atl/exception.h"
#include "winc/text.h"

#include <new>
#include <string>

class CA2W {
public:
    explicit CA2W(LPCSTR text, UINT code_page = CP_THREAD_ACP) : m_null(text == nullptr)
    {
        if (!text || !*text) return;
        int chars = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
        if (chars <= 0) return; // an unknown code page: empty text
        try {
            m_text.resize(size_t(chars));
        } catch (const std::bad_alloc&) {
            AtlThrow(E_OUTOFMEMORY);
        }
        MultiByteToWideChar(code_page, 0, text, -1, m_text.data(), chars);
        m_text.resize(size_t(chars) - 1); // the terminator stays owned by the string
    }
    CA2W(const CA2W&) = delete;
    CA2W& operator=(const CA2W&) = delete;

    operator const char16_t*() const noexcept { return m_null ? nullptr : m_text.c_str(); }

private:
    std::u16string m_text;
    bool m_null;
};

class CW2A {
public:
    explicit CW2A(LPCWSTR text, UINT code_page = CP_THREAD_ACP) : m_null(text == nullptr)
    {
        if (!text || !*text) return;
        int bytes = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) return;
        try {
            m_text.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            AtlThrow(E_OUTOFMEMORY);
        }
        WideCharToMultiByte(code_page, 0, text, -1, m_text.data(), bytes, nullptr, nullptr);
        m_text.resize(size_t(bytes) - 1);
    }
    CW2A(const CW2A&) = delete;
    CW2A& operator=(const CW2A&) = delete;

    operator const char*() const noexcept { return m_null ? nullptr : m_text.c_str(); }

private:
    std::string m_text;
    bool m_null;
};
