// A failing host object leaves its own text in the thread's error object.
#include "host_error.h"

#include "winc/atl.h"
#include "winc/com.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The description, or "<none>" when the thread has no error object; reading
// takes the object away, as the caller's last_error does.
std::u16string take_error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return u"<none>";
    CComBSTR text;
    info->GetDescription(&text);
    return text.m_str ? std::u16string(text.m_str) : std::u16string();
}

TEST(report_failure, returns_the_code_and_leaves_the_text_once)
{
    EXPECT_EQ(host::report_failure(E_INVALIDARG, u"bad where clause"), E_INVALIDARG);
    EXPECT_EQ(take_error_text(), u"bad where clause");
    EXPECT_EQ(take_error_text(), u"<none>");
}

TEST(report_failure, converts_utf8_and_replaces_what_is_malformed)
{
    struct expectation {
        const char* utf8;
        std::u16string text;
    };
    const expectation cases[] = {
        {"Datei \xc3\xa4nderung fehlgeschlagen", u"Datei \u00e4nderung fehlgeschlagen"},
        {"broken \xff byte", u"broken \uFFFD byte"},
        {"", u""},
        {nullptr, u""},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.utf8 ? c.utf8 : "(null)");
        EXPECT_EQ(host::report_failure(E_FAIL, c.utf8), E_FAIL);
        EXPECT_EQ(take_error_text(), c.text);
    }
}

TEST(report_failure, the_latest_text_wins_and_stays_on_its_thread)
{
    host::report_failure(E_FAIL, u"first");
    host::report_failure(E_FAIL, u"second");
    std::u16string on_other_thread;
    std::thread([&] { on_other_thread = take_error_text(); }).join();
    EXPECT_EQ(on_other_thread, u"<none>");
    EXPECT_EQ(take_error_text(), u"second");
}

} // namespace
