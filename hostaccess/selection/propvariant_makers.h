// Single PROPVARIANT values as the column records carry them. Every block
// they refer to is task-allocator memory, so PropVariantClear frees it.
#pragma once

#include "winc/propvariant.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tess {

// VT_VECTOR of the element type over an existing buffer of `count` elements,
// which the value takes over without copying.
PROPVARIANT pv_vector(int32_t* items, ULONG count) noexcept;
PROPVARIANT pv_vector(double* items, ULONG count) noexcept;
PROPVARIANT pv_vector(BSTR* items, ULONG count) noexcept;
PROPVARIANT pv_vector(uint8_t* items, ULONG count) noexcept;
PROPVARIANT pv_vector(PROPVARIANT* items, ULONG count) noexcept; // VT_VECTOR|VT_VARIANT
PROPVARIANT pv_int32(int32_t value) noexcept;
PROPVARIANT pv_null() noexcept;

// VT_VECTOR|VT_LPSTR with a copy of each text. VT_NULL (count 0) for no texts
// and when anything cannot be allocated; nothing is left allocated then.
PROPVARIANT pv_copy_strings(std::span<const std::string_view> texts) noexcept;

// VT_LPSTR holding a zero-terminated copy of `length` bytes of text (up to
// its terminating zero when no length is given); VT_NULL when out of memory.
PROPVARIANT pv_string(const char* text, std::optional<size_t> length = std::nullopt) noexcept;

} // namespace tess
