// The export `api`: the in-process flag and the one COM initialisation of a
// standalone process.
#include "host_api.h"
#include "entry/process_mode.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether the calling thread is in no apartment yet: joining the
// multithreaded one then works. The probe is undone again.
bool thread_has_no_apartment()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr == S_OK;
}

TEST(api_entry, standalone_call_initialises_a_single_threaded_apartment)
{
    tess::host_api* host = api(false);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    EXPECT_FALSE(tess::in_process_mode);
}

TEST(api_entry, thread_already_in_single_threaded_apartment_is_accepted)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_NE(api(false), nullptr);
}

TEST(api_entry, thread_in_multithreaded_apartment_fails_for_good_in_standalone_use)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(api(false), nullptr);
    EXPECT_EQ(api(false), nullptr);
    tess::host_api* on_other_thread = reinterpret_cast<tess::host_api*>(1);
    std::thread([&] { on_other_thread = api(false); }).join();
    EXPECT_EQ(on_other_thread, nullptr);
    // In the host's process COM is the host's business.
    tess::host_api* host = api(true);
    EXPECT_NE(host, nullptr);
    EXPECT_TRUE(tess::in_process_mode);
    EXPECT_EQ(api(true), host);
}

TEST(api_entry, com_is_initialised_once_and_the_last_flag_wins)
{
    tess::host_api* first = api(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(api(false), first);
    EXPECT_EQ(api(true), first);
    EXPECT_TRUE(tess::in_process_mode);
    // One initialisation to undo, not two.
    CoUninitialize();
    EXPECT_TRUE(thread_has_no_apartment());
    EXPECT_EQ(api(false), first);
    EXPECT_FALSE(tess::in_process_mode);
}

TEST(api_entry, only_the_first_standalone_caller_thread_is_initialised)
{
    ASSERT_NE(api(false), nullptr);
    bool other_has_no_apartment = false;
    tess::host_api* on_other_thread = nullptr;
    std::thread([&] {
        on_other_thread = api(false);
        other_has_no_apartment = thread_has_no_apartment();
    }).join();
    EXPECT_EQ(on_other_thread, api(false));
    EXPECT_TRUE(other_has_no_apartment);
}

TEST(api_entry, in_process_call_leaves_com_alone)
{
    EXPECT_NE(api(true), nullptr);
    EXPECT_TRUE(thread_has_no_apartment());
}

} // namespace
