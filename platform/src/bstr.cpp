// BSTR: [byte count: 4][characters][zero char16_t (+1 zero byte for an odd count)].
// The block comes from the task allocator so that allocation failure
// injection reaches every BSTR.
#include "winc/memory.h"
#include "winc/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t prefix_size = sizeof(uint32_t);
// Keeps prefix + count + terminator representable in 32 bits, as on Windows.
constexpr UINT max_bytes = 0xFFFFFFFFu - 8u;

unsigned char* block_of(BSTR b) { return reinterpret_cast<unsigned char*>(b) - prefix_size; }

BSTR allocate_bytes(UINT bytes)
{
    if (bytes > max_bytes) return nullptr;
    size_t tail = 2 + (bytes & 1u);
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(prefix_size + bytes + tail));
    if (!block) return nullptr;
    uint32_t count = bytes;
    std::memcpy(block, &count, prefix_size);
    std::memset(block + prefix_size + bytes, 0, tail);
    return reinterpret_cast<BSTR>(block + prefix_size);
}

BSTR allocate_chars(UINT length) { return length > max_bytes / 2 ? nullptr : allocate_bytes(length * 2); }

// Builds the new text before freeing the old one: `text` may point into *bstr.
INT replace(BSTR* bstr, const OLECHAR* text, UINT length)
{
    if (!bstr) return FALSE;
    BSTR fresh = allocate_chars(length);
    if (!fresh) return FALSE;
    if (text) {
        std::memcpy(fresh, text, size_t(length) * 2);
    } else {
        UINT kept = std::min(length, SysStringLen(*bstr));
        if (kept) std::memcpy(fresh, *bstr, size_t(kept) * 2);
        std::memset(fresh + kept, 0, size_t(length - kept) * 2);
    }
    SysFreeString(*bstr);
    *bstr = fresh;
    return TRUE;
}

} // namespace

extern "C" BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    size_t length = std::char_traits<char16_t>::length(text);
    if (length > max_bytes / 2) return nullptr;
    return SysAllocStringLen(text, UINT(length));
}

extern "C" BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    BSTR b = allocate_chars(length);
    if (!b) return nullptr;
    // The characters of a NULL source are the caller's to write; zero them
    // rather than hand out stale heap contents.
    if (text)
        std::memcpy(b, text, size_t(length) * 2);
    else
        std::memset(b, 0, size_t(length) * 2);
    return b;
}

extern "C" BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byte_length)
{
    BSTR b = allocate_bytes(byte_length);
    if (!b) return nullptr;
    if (bytes)
        std::memcpy(b, bytes, byte_length);
    else
        std::memset(b, 0, byte_length);
    return b;
}

extern "C" INT SysReAllocString(BSTR* bstr, const OLECHAR* text)
{
    if (!text) return replace(bstr, u"", 0);
    size_t length = std::char_traits<char16_t>::length(text);
    if (length > max_bytes / 2) return FALSE;
    return replace(bstr, text, UINT(length));
}

extern "C" INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length)
{
    return replace(bstr, text, length);
}

extern "C" void SysFreeString(BSTR bstr)
{
    if (bstr) CoTaskMemFree(block_of(bstr));
}

extern "C" UINT SysStringByteLen(BSTR bstr)
{
    if (!bstr) return 0;
    uint32_t count;
    std::memcpy(&count, block_of(bstr), prefix_size);
    return count;
}

extern "C" UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / 2; }
