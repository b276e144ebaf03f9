// Slots 13 and 14 over a double of the host's sign-on object, bound to
// stand-in core libraries of versions 12.5.9, 12.6.0 and none: what each
// sign-in path asks of the host, the status list's order and the session
// form the version picks.
#include "installation_fixture.h"
#include "named_list_reading.h"
#include "portal_doubles.h"

#include "host_api.h"
#include "portal/nuvex/portal_host_version.h"

#include "stelmar/class_ids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tess::testing {
namespace {

// Three different portals, each with one role in the status test: the active one, another
// signed-in one, and one the host knows but is not signed in to.
const std::u16string active_url = u"https://one.example/portal";
const std::u16string other_url = u"https://two.example/portal";
const std::u16string offline_url = u"https://three.example/portal";

std::string narrow(const std::u16string& text) { return winc::utf16_to_utf8(text); }

// Each test binds host_api to an installation with a core of its choosing, then registers factory
// for the sign-on class id, so the sign-on object the host creates is the test's double, whose
// state can be set and read.
class portal_operations : public installation_test {
protected:
    // The host binding lasts for the process: a test that binds to a core of
    // its own runs in a child process, whose failures end it. The child is
    // the program started anew, unless an emulator runs the tests (the 32-bit
    // tree under qemu-i386, where the kernel cannot start the program): there
    // it is a plain fork, fresh whenever the test runs in a process of its own.
    template <class Body>
    static void in_own_process(Body body)
    {
#ifdef TESS_TESTS_EMULATED
        ::testing::FLAGS_gtest_death_test_style = "fast";
#else
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
#endif
        // The child ends with std::_Exit, which skips destructors and stream flushing, hence the
        // fflush first; its exit code is the only way its failures reach the parent, which expects
        // 0.
        EXPECT_EXIT(
            {
                body();
                std::fflush(nullptr);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    void bind_to(const std::string& core)
    {
        // The registry is written before api is called, so the binding finds this folder and the
        // core placed in it.
        const auto folder = make_installation("nuvex", core);
        write_registry(reg_section("HKEY_LOCAL_MACHINE", installation_key) + reg_text("InstallDir", folder.string()));
        host = api(false);
        // ASSERT_* here returns from bind_to only, not from the calling test.
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::portal_sign_on, factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    void TearDown() override
    {
        if (cookie_) CoRevokeClassObject(cookie_);
        installation_test::TearDown();
    }

    fake_sign_on& sign_on() { return *factory->instance; }

    list_entries status()
    {
        // The caller owns the returned VARIANT: entries_of reads it, then VariantClear frees it.
        // EXPECT_NE lets a null result fail the test without stopping it.
        VARIANT list = host->portal_status();
        EXPECT_NE(list.vt, VT_NULL);
        list_entries entries = entries_of(list);
        VariantClear(&list);
        return entries;
    }

    host_api* host = nullptr;
    fake_ptr<fake_sign_on_factory> factory = make<fake_sign_on_factory>();

private:
    DWORD cookie_ = 0;
};

// core is the library to bind, session_call the one host call expected during status, and
// session_text what status reports under "session".
struct session_case {
    const char* name;
    const char* core;
    const char* session_call;
    const char* session_text;
};

void PrintTo(const session_case& c, std::ostream* os) { *os << c.name; }

class portal_status_by_version : public portal_operations, public ::testing::WithParamInterface<session_case> {};

TEST_P(portal_status_by_version, lists_the_active_portal_then_the_others_signed_in_and_offline)
{
    // Runs in its own process because each parameter binds a different core, and a binding lasts
    // for the process.
    in_own_process([&] {
        bind_to(GetParam().core);
        fake_sign_on& host_side = sign_on();
        host_side.active = active_url;
        // The active URL in other letters is another portal, listed again.
        const std::u16string shouted = u"https://ONE.example/portal";
        // known lists the offline portal first, yet status puts the active portal first and keeps
        // known's order for the rest: other_url before shouted.
        host_side.known = {offline_url, active_url, other_url, shouted};
        host_side.signed_in = {active_url, other_url, shouted};
        host_side.versions[active_url] = u"11.3";
        host_side.tokens[active_url] = u"tok";
        host_side.organizations[active_url] = u"One";
        // No stored credentials: the host's own user counts.
        host_side.host_user = u"ada";

        // With no stored credentials, "user" comes from host_user; the portal not signed in
        // appears only under "offlines".
        EXPECT_EQ(status(), (list_entries{{"url", "text " + narrow(active_url)},
                                          {"version", "text 11.3"},
                                          {"token", "text tok"},
                                          {"user", "text ada"},
                                          {"session", std::string("text ") + GetParam().session_text},
                                          {"organization", "text One"},
                                          {"portals", "texts [" + narrow(other_url) + "," + narrow(shouted) + "]"},
                                          {"offlines", "texts [" + narrow(offline_url) + "]"}}));
        EXPECT_EQ(host_side.calls, (std::vector<std::string>{GetParam().session_call}));

        // The stored credentials' user comes first, and only with a token.
        host_side.credentials[active_url] = u"bob";
        // With credentials and a token, the stored user takes the host user's place at the same
        // index.
        EXPECT_EQ(status()[3], (std::pair<std::string, std::string>{"user", "text bob"}));
        host_side.tokens.clear();
        // Without a token the token entry is gone, so "user" moves up to index 2 and falls back to
        // the host's user even though credentials remain.
        EXPECT_EQ(status()[2], (std::pair<std::string, std::string>{"user", "text ada"}));
    });
}

// Core 12.5.9 asks with "older session" and reports "older session"; 12.6.0 asks with "session"
// and reports "newer session".
INSTANTIATE_TEST_SUITE_P(hosts, portal_status_by_version,
                         ::testing::Values(session_case{"v1259", FAKE_CORE_1259, "older session", "older session"},
                                           session_case{"v1260", FAKE_CORE_1260, "session", "newer session"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(portal_operations, status_without_a_signed_in_active_portal_lists_only_the_known_ones)
{
    bind_to(FAKE_CORE_1260);
    sign_on().active = active_url;
    sign_on().known = {active_url};
    // An active portal that is known but not signed in gives only the offlines entry: no url,
    // token or user.
    EXPECT_EQ(status(), (list_entries{{"offlines", "texts [" + narrow(active_url) + "]"}}));
    sign_on().known.clear();
    EXPECT_EQ(status(), list_entries{}) << "a list without entries";
    sign_on().active.clear();
    VARIANT none = host->portal_status();
    EXPECT_EQ(none.vt, VT_NULL);
    // With the sign-on object not created, the result is VT_NULL again, and no error text is left
    // behind.
    factory->answer = REGDB_E_CLASSNOTREG;
    none = host->portal_status();
    EXPECT_EQ(none.vt, VT_NULL);
    EXPECT_TRUE(host->last_error().empty());
}

TEST_F(portal_operations, sign_in_paths_ask_the_host_in_order_and_report_its_words)
{
    bind_to(FAKE_CORE_1260);
    // Each row gives the host's state and answers, then the expected result, token, error text and
    // host calls in order. The token starts as "stale" and stays so whenever sign-in does not
    // succeed.
    const struct {
        const char* name;
        bool already_signed_in;
        const char16_t *user, *password;
        HRESULT sign_out_result, sign_in_result;
        const char16_t* host_message;
        bool signed_in;
        const char* token;
        const char* error;
        std::vector<std::string> calls;
    } cases[] = {
        {"already signed in", true, u"", u"", S_OK, S_OK, u"", true, "tok", "",
         {"put_active_url " + narrow(other_url)}},
        {"no password", false, u"ada", u"", S_OK, S_OK, u"", false, "stale", "require 'username' and 'password'",
         {"sign_out " + narrow(other_url)}},
        {"no user", false, u"", u"pw", S_OK, S_OK, u"", false, "stale", "require 'username' and 'password'",
         {"sign_out " + narrow(other_url)}},
        {"sign-out fails", false, u"ada", u"pw", E_FAIL, S_OK, u"", false, "stale", "Failed to sign out.",
         {"sign_out " + narrow(other_url)}},
        {"host says why", false, u"ada", u"pw", S_OK, E_ACCESSDENIED, u"Invalid user name or password.", false,
         "stale", "Invalid user name or password.",
         {"sign_out " + narrow(other_url), "sign_in " + narrow(other_url) + " ada pw"}},
        {"host says nothing", false, u"ada", u"pw", S_OK, E_FAIL, u"", false, "stale", "Failed to get credentials.",
         {"sign_out " + narrow(other_url), "sign_in " + narrow(other_url) + " ada pw"}},
        {"signed in", false, u"ada", u"pw", S_OK, S_OK, u"", true, "new",
         "", {"sign_out " + narrow(other_url), "sign_in " + narrow(other_url) + " ada pw"}},
    };
    // As the rows show, a portal already signed in is only made active and keeps the host's token;
    // otherwise sign_out comes first, even before user and password are checked, and a failed
    // sign-out stops before sign_in.
    for (const auto& c : cases) {
        factory->instance = make<fake_sign_on>();
        fake_sign_on& host_side = sign_on();
        host_side.active = active_url;
        if (c.already_signed_in) host_side.signed_in = {other_url};
        host_side.tokens[other_url] = u"tok";
        host_side.sign_out_result = c.sign_out_result;
        host_side.sign_in_result = c.sign_in_result;
        host_side.sign_in_message = c.host_message;
        host_side.sign_in_token = u"new";
        wide_string token = u"stale";
        EXPECT_EQ(host->portal_sign_in(other_url, c.user, c.password, &token), c.signed_in) << c.name;
        EXPECT_EQ(narrow(token), c.token) << c.name;
        EXPECT_EQ(narrow(host->last_error()), c.error) << c.name;
        EXPECT_EQ(host_side.calls, c.calls) << c.name;
        // Only the already-signed-in path switches the host's active portal; every other path
        // leaves it as it was.
        EXPECT_EQ(host_side.active, c.already_signed_in ? other_url : active_url) << c.name;
    }

    // A host that hands out no token: signed in, with an empty one.
    factory->instance = make<fake_sign_on>();
    // The fresh instance has no sign_in_token, so success replaces "stale" with an empty token.
    wide_string token = u"stale";
    EXPECT_TRUE(host->portal_sign_in(other_url, u"ada", u"pw", &token));
    EXPECT_TRUE(token.empty());
    // No sign-on object: false, and no text.
    factory->answer = E_FAIL;
    EXPECT_FALSE(host->portal_sign_in(other_url, u"ada", u"pw", &token));
    EXPECT_TRUE(host->last_error().empty());
}

// With an unversioned core, neither call creates the sign-on object (created stays 0), and no COM
// error object is set.
TEST_F(portal_operations, a_host_without_a_version_is_not_asked)
{
    in_own_process([&] {
        bind_to(FAKE_CORE_UNVERSIONED);
        sign_on().signed_in = {other_url};
        wide_string token;
        EXPECT_FALSE(host->portal_sign_in(other_url, u"", u"", &token));
        VARIANT none = host->portal_status();
        EXPECT_EQ(none.vt, VT_NULL);
        EXPECT_EQ(factory->created, 0);
        CComPtr<IErrorInfo> info;
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "no error object";
    });
}

// The cases give major*100 + minor*10 + third, with the third word not limited to one digit:
// 12.5.10 gives 1200+50+10 = 1260, the same as 12.6.0. The fourth word is ignored.
TEST(portal_version_number, counts_the_third_word_unchanged_in_unsigned_arithmetic)
{
    const struct {
        std::array<uint16_t, 4> words;
        uint32_t v;
    } cases[] = {
        {{12, 5, 9, 0}, 1259}, {{12, 6, 0, 0}, 1260}, {{12, 5, 10, 0}, 1260}, {{65535, 65535, 65535, 1}, 7274385},
    };
    // The largest words give 6553500 + 655350 + 65535 = 7274385, which fits in uint32_t.
    for (const auto& c : cases) EXPECT_EQ(portal_version_number(c.words), c.v) << c.v;
}

} // namespace
} // namespace tess::testing
