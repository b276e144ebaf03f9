// The error channel: texts written into the calling thread's error object,
// read once through last_error, and the boundary that turns every exception of
// an operation into its failure result and a text.
#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "host_api.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tess {
namespace {

// Gets the host through the standalone entry. The tests read the error channel through its
// last_error.
host_api& host()
{
    host_api* h = api(false);
    EXPECT_NE(h, nullptr);
    return *h;
}

// GetErrorInfo takes the thread's error object away as it reads it, so the object is set back.
// Without that, this probe would change the state that the next check reads.
bool thread_has_error_object()
{
    CComPtr<IErrorInfo> info;
    const HRESULT hr = GetErrorInfo(0, &info);
    if (hr == S_OK) SetErrorInfo(0, info); // put it back
    return hr == S_OK;
}

TEST(error_channel, text_is_read_once)
{
    // last_error consumes the thread's error object, so the second read finds nothing and gives
    // empty text.
    set_error_info(u"Failed to sign out.");
    EXPECT_EQ(host().last_error(), u"Failed to sign out.");
    EXPECT_EQ(host().last_error(), u"");
}

TEST(error_channel, newer_text_replaces_older)
{
    set_error_info(u"first");
    set_error_info(u"second");
    EXPECT_EQ(host().last_error(), u"second");
}

TEST(error_channel, null_text_installs_an_object_without_description)
{
    set_error_info(u"older");
    // A null text still installs an object, which replaces "older". Reading that object then
    // clears it.
    set_error_info(nullptr);
    EXPECT_TRUE(thread_has_error_object());
    EXPECT_EQ(host().last_error(), u"");
    EXPECT_FALSE(thread_has_error_object());
}

TEST(error_channel, bstr_text_is_read_to_its_first_zero)
{
    // Read as little-endian UTF-16, these nine bytes give 'a', 'b', a zero, 'c', and one odd
    // trailing byte. The text stops at the zero character, giving "ab", although the BSTR's own
    // length covers all of them.
    static const char bytes[] = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'x'};
    CComBSTR text;
    text.Attach(SysAllocStringByteLen(bytes, sizeof bytes));
    ASSERT_TRUE(text);
    set_error_info_bstr(text);
    EXPECT_EQ(host().last_error(), u"ab");
}

TEST(error_channel, null_bstr_installs_an_object_without_description)
{
    set_error_info_bstr(nullptr);
    EXPECT_TRUE(thread_has_error_object());
    EXPECT_EQ(host().last_error(), u"");
}

TEST(error_channel, description_left_by_a_host_object_is_returned)
{
    // The error object is built through COM directly, as the host's own objects would leave it,
    // and not through set_error_info.
    CComPtr<ICreateErrorInfo> created;
    ASSERT_EQ(CreateErrorInfo(&created), S_OK);
    CComBSTR text(u"The table is locked by another user.");
    created->SetDescription(text);
    CComQIPtr<IErrorInfo> info(created.p);
    ASSERT_TRUE(info);
    SetErrorInfo(0, info);

    EXPECT_EQ(host().last_error(), u"The table is locked by another user.");
}

TEST(error_channel, text_belongs_to_the_thread_that_wrote_it)
{
    // Error objects belong to one thread: text written on another thread is not seen here. A read
    // on a new thread sees nothing and does not consume this thread's text.
    std::thread([] { set_error_info(u"elsewhere"); }).join();
    EXPECT_EQ(host().last_error(), u"");
    set_error_info(u"here");
    std::u16string seen_elsewhere = u"unset";
    std::thread([&] { seen_elsewhere = com_error_text(); }).join();
    EXPECT_EQ(seen_elsewhere, u"");
    EXPECT_EQ(host().last_error(), u"here");
}

TEST(error_channel, lack_of_memory_loses_the_text_or_throws)
{
    // No error object at all: the text is lost without a word and the older
    // one stays. The object but no copy of the text: out of memory is thrown.
    bool threw = false;
    // Allowed allocations grow from zero until set_error_info stores the newer text. Each step in
    // between either keeps the older text without a word or throws. At least one step must throw
    // E_OUTOFMEMORY.
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE("allowed " + std::to_string(allowed));
        set_error_info(u"older");
        winc_fail_allocations_after(allowed);
        HRESULT thrown = S_OK;
        try {
            set_error_info(u"newer");
        } catch (const CAtlException& e) {
            thrown = e;
        }
        // -1 lifts the limit before the channel is read, so the read itself is not starved.
        winc_fail_allocations_after(-1);
        const std::u16string left = com_error_text();
        if (allowed == 0) {
            EXPECT_EQ(thrown, S_OK);
            EXPECT_EQ(left, u"older");
        }
        if (thrown == S_OK && left == u"newer") break;
        if (thrown != S_OK) {
            EXPECT_EQ(thrown, E_OUTOFMEMORY);
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
}

// The boundary: what each kind of exception leaves as text.
struct thrown_case {
    const char* name;
    void (*raise)();
    std::u16string text;
};

// Names each case in gtest's output by its name instead of its bytes.
void PrintTo(const thrown_case& c, std::ostream* os) { *os << c.name; }

class boundary_test : public ::testing::TestWithParam<thrown_case> {};

TEST_P(boundary_test, exception_becomes_failure_result_and_text)
{
    const thrown_case& c = GetParam();
    // guarded returns the body's value on success. When the body throws, it returns the given
    // failure value, here -1, and records a text.
    const int result = guarded(-1, [&] {
        c.raise();
        return 1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(com_error_text(), c.text);
}

// HRESULTs other than out-of-memory become "error 0x" and the code in hex, e.g. E_INVALIDARG
// becomes 0x80070057. The byte 0xE9, not valid UTF-8, becomes U+FFFD. Calling an empty
// std::function throws std::bad_function_call. A thrown int gives "unexpected error".
INSTANTIATE_TEST_SUITE_P(
    exceptions, boundary_test,
    ::testing::Values(
        thrown_case{"com_out_of_memory", [] { AtlThrow(E_OUTOFMEMORY); }, u"out of memory"},
        thrown_case{"com_invalid_argument", [] { AtlThrow(E_INVALIDARG); }, u"error 0x80070057"},
        thrown_case{"bad_alloc", [] { throw std::bad_alloc(); }, u"out of memory"},
        thrown_case{"standard", [] { throw std::out_of_range("index 7 is out of range"); },
                    u"index 7 is out of range"},
        thrown_case{"undecodable_text", [] { throw std::runtime_error("caf\xe9 missing"); }, u"caf\uFFFD missing"},
        thrown_case{"function_call", [] { std::function<void()>()(); }, u"bad_function_call"},
        thrown_case{"anything", [] { throw 42; }, u"unexpected error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(boundary, file_system_error_keeps_its_text)
{
    const bool result = guarded(false, [] {
        throw std::filesystem::filesystem_error("status", std::filesystem::path("/data/out.gdb"),
                                                std::make_error_code(std::errc::permission_denied));
        return true;
    });
    EXPECT_FALSE(result);
    const std::u16string text = com_error_text();
    // Only the path is checked, since the rest of a filesystem_error's text comes from the
    // standard library.
    EXPECT_NE(text.find(u"/data/out.gdb"), std::u16string::npos);
}

TEST(boundary, success_passes_the_result_and_leaves_the_channel_alone)
{
    // A body that returns normally must leave an error object written earlier untouched.
    set_error_info(u"left by the host");
    EXPECT_EQ(guarded(0, [] { return 5; }), 5);
    EXPECT_EQ(com_error_text(), u"left by the host");
}

TEST(boundary, quiet_boundary_leaves_no_text)
{
    // guarded_quietly gives the failure value too, but installs no error object at all.
    const std::string result = guarded_quietly(std::string(), []() -> std::string { AtlThrow(E_OUTOFMEMORY); });
    EXPECT_TRUE(result.empty());
    EXPECT_FALSE(thread_has_error_object());
}

TEST(boundary, no_memory_even_for_the_text_still_gives_the_failure_result)
{
    set_error_info(u"older");
    // With every allocation failing, the text cannot be recorded, yet the exception still must not
    // escape and the failure value is still returned.
    winc_fail_allocations_after(0);
    const int result = guarded(-1, []() -> int { AtlThrow(E_OUTOFMEMORY); });
    winc_fail_allocations_after(-1);
    EXPECT_EQ(result, -1);
}

TEST(boundary, void_body_reports_too)
{
    // E_FAIL is reported as 0x80004005 even though the body returns nothing.
    guarded_void([] { AtlThrow(E_FAIL); });
    EXPECT_EQ(com_error_text(), u"error 0x80004005");
}

// The operations whose services are not built yet give their failure result
// and leave nothing in the channel.
TEST(host_api_slots, operations_before_binding_fail_and_leave_no_error_object)
{
    host_api& h = host();
    // A null parameter array needs no host: an object with empty lists.
    tool_parameters* parameters = h.make_tool_parameters(nullptr, nullptr);
    ASSERT_NE(parameters, nullptr);
    EXPECT_TRUE(parameters->inputs()->empty() && parameters->outputs()->empty());
    parameters->destroy(1);
    // With no host bound, these operations give false or null and write nothing to the error
    // channel.
    EXPECT_FALSE(h.dataset_exists(u"/data/a.gdb"));
    EXPECT_FALSE(h.delete_dataset(u"/data/a.gdb"));
    EXPECT_EQ(h.open_dataset(u"/data/a.gdb/roads"), nullptr);
    EXPECT_EQ(h.open_raster(nullptr, {1}), nullptr);
    EXPECT_FALSE(thread_has_error_object());
    // Making a container is file-system work that can fail with its own text,
    // and so is a raster made where the host has no folder.
    EXPECT_EQ(h.create_table(u"/nonexistent-root/a.gdb/roads", shape_spec{}, true), nullptr);
    EXPECT_EQ(h.create_raster(u"/nonexistent-root/a.tif", 0, 0, 1, 1, 2, 2, 1, 3, 0, sr_spec{}), nullptr);
}

} // namespace
} // namespace tess
