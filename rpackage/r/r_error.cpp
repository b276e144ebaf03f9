/*
 * Turns the exception being handled into text for r_entry. Rethrowing it inside a try lets the
 * catch clauses sort out allocation failures, standard exceptions, ATL errors and anything else.
 * keep copies the text into a per-thread buffer that outlives the exception.
 */
#include "r/r_error.h"

#include "winc/atl/exception.h"

#include <cstdio>

#include <cstring>
#include <new>

namespace tess::r::detail {
namespace {

// R cuts error messages at about this length anyway.
constexpr size_t stash_size = 8192;
// Each call overwrites the text kept by the previous call on the same thread.
thread_local char stash[stash_size];

const char* keep(const char* text) noexcept
{
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= stash_size) {
        n = stash_size - 1;
        // Never cut inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(stash, text, n);
    stash[n] = '\0';
    return stash;
}

} // namespace

const char* stash_current_exception_text() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return keep("out of memory");
    } catch (const std::exception& e) {
        return keep(e.what());
    } catch (const CAtlException& e) {
        if (static_cast<HRESULT>(e) == E_OUTOFMEMORY) return keep("out of memory");
        char text[32];
        // Other HRESULTs are printed as eight hex digits: -1 gives "error 0xFFFFFFFF".
        std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(static_cast<HRESULT>(e)));
        return keep(text);
    } catch (...) {
        return keep("unknown error");
    }
}

} // namespace tess::r::detail
