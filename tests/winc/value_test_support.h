// Shared by the value-type tests: a reference-counted interface double and
// allocation-failure helpers.
#pragma once

#include "winc/testing.h"
#include "winc/unknown.h"

#include <string>

namespace winc_test {

// Counts references and never deletes itself, so a test can read the count
// after every holder let go.
struct counted_unknown : IDispatch {
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, LONG*) override { return E_NOTIMPL; }
    HRESULT Invoke(LONG, REFIID, LCID, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }
};

// Allocation failure injection for one scope.
class failing_allocations {
public:
    explicit failing_allocations(int successes) { winc_fail_allocations_after(successes); }
    ~failing_allocations() { winc_fail_allocations_after(-1); }
    failing_allocations(const failing_allocations&) = delete;
    failing_allocations& operator=(const failing_allocations&) = delete;
};

// How many task-allocator blocks op takes when nothing fails.
template <class Op>
int allocations_of(Op op)
{
    winc_fail_allocations_after(-1);
    op();
    return winc_allocation_count();
}

inline std::u16string text_of(const char16_t* s, size_t n) { return s ? std::u16string(s, n) : std::u16string(); }

} // namespace winc_test
