// The stand-in host's local portal: credentials checked against libsodium
// hashes, tokens from the system's random source, the state shared by every
// sign-on object of the process, and accounts written into the file.
#include "portal_test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace {

using namespace host_test;

TEST_F(portal_test, sign_in_refuses_what_does_not_match_without_naming_it)
{
    // The account is stored at the minimum cost, so each check below is quick.
    ASSERT_EQ(add_account(first_portal, "ada", "s3cret-horse"), S_OK);
    // A wrong password, an empty password, the name in another case, an empty name, a portal
    // without the account and an unparsable hash all give E_ACCESSDENIED with one text, so the
    // message never says which part failed; only a URL the file does not list gives E_INVALIDARG,
    // and URLs are compared with their case.
    const struct {
        std::string url, user, password;
        HRESULT hr;
        const char* message;
    } cases[] = {
        {first_portal, "ada", "s3cret-horsE", E_ACCESSDENIED, "Invalid user name or password."},
        {first_portal, "ada", "", E_ACCESSDENIED, "Invalid user name or password."},
        {first_portal, "Ada", "s3cret-horse", E_ACCESSDENIED, "Invalid user name or password."},
        {first_portal, "", "s3cret-horse", E_ACCESSDENIED, "Invalid user name or password."},
        {second_portal, "ada", "s3cret-horse", E_ACCESSDENIED, "Invalid user name or password."},
        // An account whose hash is not a hash string.
        {third_portal, "broken", "not a hash", E_ACCESSDENIED, "Invalid user name or password."},
        {"https://ONE.example/portal", "ada", "s3cret-horse", E_INVALIDARG, "unknown portal"},
        {"https://elsewhere.example", "ada", "s3cret-horse", E_INVALIDARG, "unknown portal"},
    };
    for (const auto& c : cases) {
        const auto result = sign_in(c.url, c.user, c.password);
        EXPECT_EQ(result.hr, c.hr) << c.url << " " << c.user;
        EXPECT_EQ(result.message, c.message);
        // On failure, token, referer and expires must stay as they began; sign_in_result starts
        // expires at -1.
        EXPECT_TRUE(result.token.empty() && result.referer.empty() && result.expires == -1) << "outputs untouched";
    }
    // None of these attempts may leave a portal signed in.
    for (const std::string& url : {first_portal, second_portal, third_portal}) EXPECT_FALSE(signed_in(url));
}

TEST_F(portal_test, a_sign_in_makes_a_fresh_token_and_session_and_leaves_the_active_portal)
{
    ASSERT_EQ(add_account(second_portal, "ada", "pässwörd"), S_OK);
    const auto first = sign_in(second_portal, "ada", "pässwörd");
    ASSERT_EQ(first.hr, S_OK) << first.message;
    // The token has 43 characters, and find_first_not_of checks they come only from the URL-safe
    // base64 alphabet.
    EXPECT_EQ(first.token.size(), 43u);
    EXPECT_EQ(first.token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << first.token;
    EXPECT_EQ(first.referer, second_portal);
    EXPECT_GT(first.expires, 0);
    EXPECT_TRUE(signed_in(second_portal));
    // Signing in at second_portal does not sign in first_portal, the active one.
    EXPECT_FALSE(signed_in(first_portal));

    CComPtr<stelmar::portal_sign_on> object = sign_on();
    CComBSTR token;
    // A fresh object gives back the token the sign-in stored, so tokens are held for the whole
    // process, not per object.
    EXPECT_EQ(object->GetTokenWithoutUI(bstr(second_portal), &token, nullptr, nullptr), S_OK);
    EXPECT_EQ(utf8(token), first.token);
    CComQIPtr<stelmar::portal_manager> manager(object);
    CComBSTR active;
    EXPECT_EQ(manager->get_active_url(&active), S_OK);
    // A sign-in does not move the active portal: it is still first_portal.
    EXPECT_EQ(utf8(active), first_portal);

    const auto second = sign_in(second_portal, "ada", "pässwörd");
    ASSERT_EQ(second.hr, S_OK);
    // Signing in again makes a new token instead of handing back the stored one.
    EXPECT_NE(second.token, first.token);

    // The active portal is not signed in: no user, no session.
    CComQIPtr<stelmar::portal_administration> administration(object);
    CComQIPtr<stelmar::portal_session> session(object);
    CComQIPtr<stelmar::portal_session_legacy> legacy(object);
    CComBSTR user, text;
    // Without a sign-in at the active portal these answer S_FALSE, not an error.
    EXPECT_EQ(administration->get_signed_in_user(&user), S_FALSE);
    EXPECT_EQ(session->get_session(&text), S_FALSE);
    EXPECT_EQ(legacy->get_session_text(&text), S_FALSE);
    // GetTokenCredentials names the user of a portal that is signed in, whether or not it is the
    // active one.
    EXPECT_EQ(administration->GetTokenCredentials(bstr(second_portal), &user), S_OK);
    EXPECT_EQ(utf8(user), "ada");

    // Made active, it answers both session forms with the same text.
    EXPECT_EQ(manager->put_active_url(bstr(second_portal)), S_OK);
    CComBSTR newer, older;
    EXPECT_EQ(session->get_session(&newer), S_OK);
    EXPECT_EQ(legacy->get_session_text(&older), S_OK);
    EXPECT_EQ(utf8(newer), utf8(older));
    // rfind from position 0 checks only that the text begins with "session-".
    EXPECT_EQ(utf8(newer).rfind("session-", 0), 0u);
    user.Empty();
    EXPECT_EQ(administration->get_signed_in_user(&user), S_OK);
    EXPECT_EQ(utf8(user), "ada");

    // Signing out ends the token; a second sign-out is no failure.
    EXPECT_EQ(object->sign_out(bstr(second_portal)), S_OK);
    // The second sign-out finds no token and still answers S_OK.
    EXPECT_EQ(object->sign_out(bstr(second_portal)), S_OK);
    EXPECT_FALSE(signed_in(second_portal));
    token.Empty();
    EXPECT_EQ(object->GetTokenWithoutUI(bstr(second_portal), &token, nullptr, nullptr), S_FALSE);
    // After the sign-out, GetTokenWithoutUI answers S_FALSE and leaves the BSTR null.
    EXPECT_FALSE(token);
    EXPECT_EQ(session->get_session(&text), S_FALSE);
}

TEST_F(portal_test, the_manager_knows_the_files_portals_in_order_and_only_those)
{
    CComQIPtr<stelmar::portal_manager> manager(sign_on());
    CComPtr<stelmar::portal_collection> portals;
    ASSERT_EQ(manager->get_Portals(&portals), S_OK);
    LONG count = 0;
    EXPECT_EQ(portals->get_count(&count), S_OK);
    std::vector<std::string> urls;
    // Items are indexed from 0 to count - 1, in the order the file lists them.
    for (LONG i = 0; i < count; ++i) {
        CComBSTR url;
        EXPECT_EQ(portals->get_item(i, &url), S_OK);
        urls.push_back(utf8(url));
    }
    EXPECT_EQ(urls, (std::vector<std::string>{first_portal, second_portal, third_portal}));
    CComBSTR none;
    // Index 3 is one past the last of the three portals.
    EXPECT_EQ(portals->get_item(3, &none), E_INVALIDARG);

    // third_portal lists no version or organization yet answers S_OK with empty texts, while a URL
    // that differs only in case is unknown and answers S_FALSE, not an error.
    const struct {
        std::string url;
        HRESULT hr;
        const char* version;
        const char* organization;
    } cases[] = {
        {second_portal, S_OK, "10.9", "Two"},
        {third_portal, S_OK, "", ""},
        {"https://TWO.example/portal", S_FALSE, "", ""},
    };
    for (const auto& c : cases) {
        CComBSTR version, organization;
        EXPECT_EQ(manager->get_portal_version(bstr(c.url), &version), c.hr) << c.url;
        EXPECT_EQ(CComQIPtr<stelmar::portal_administration>(manager)->get_organization(bstr(c.url), &organization),
                  c.hr);
        EXPECT_EQ(utf8(version), c.version);
        EXPECT_EQ(utf8(organization), c.organization);
    }

    // put_active_url, unlike the getters, refuses an unknown URL with E_INVALIDARG and sets the
    // error text.
    EXPECT_EQ(manager->put_active_url(bstr("https://TWO.example/portal")), E_INVALIDARG);
    EXPECT_EQ(error_text(), "unknown portal");
    EXPECT_EQ(manager->put_active_url(bstr(second_portal)), S_OK);
    // Another object of the process sees the change; the file keeps its own.
    CComBSTR active;
    // A new object sees second_portal as active, while the file still names first_portal: the
    // change is held by the process and never written.
    CComQIPtr<stelmar::portal_manager>(sign_on())->get_active_url(&active);
    EXPECT_EQ(utf8(active), second_portal);
    EXPECT_NE(read_config().find("\"active_url\": \"https://one.example/portal\""), std::string::npos);
}

TEST_F(portal_test, the_state_is_the_same_on_every_thread)
{
    ASSERT_EQ(add_account(first_portal, "ada", "pw"), S_OK);
    const auto result = sign_in(first_portal, "ada", "pw");
    ASSERT_EQ(result.hr, S_OK);
    std::string seen_token;
    bool seen_after_sign_out = true;
    std::thread other([&] {
        // The other thread joins the multithreaded apartment first, and its objects are released
        // at the end of the inner block, before CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        {
            CComPtr<stelmar::portal_sign_on> object = sign_on();
            CComBSTR token;
            // The other thread sees this thread's token, and its sign-out ends the sign-in for
            // this thread as well.
            object->GetTokenWithoutUI(bstr(first_portal), &token, nullptr, nullptr);
            seen_token = utf8(token);
            object->sign_out(bstr(first_portal));
        }
        CoUninitialize();
    });
    other.join();
    seen_after_sign_out = signed_in(first_portal);
    EXPECT_EQ(seen_token, result.token);
    EXPECT_FALSE(seen_after_sign_out);
}

TEST_F(portal_test, accounts_are_written_into_the_file_and_nothing_else_changes)
{
    // Mode 0640 is set first so that the rewrites below can be checked to keep it.
    chmod(config_.c_str(), 0640);
    ASSERT_EQ(add_account(first_portal, "ada", "old"), S_OK);
    ASSERT_EQ(add_account(first_portal, "bob", "bobs"), S_OK);
    // Adding ada again replaces her hash, so "old" no longer signs in.
    ASSERT_EQ(add_account(first_portal, "ada", "new"), S_OK);
    // JSON's escapes survive the rewrite; the URLs read as people wrote them.
    ASSERT_EQ(add_account(first_portal, "a\\/\"b", "odd"), S_OK);
    const std::string written = read_config();
    // The second portal's URL must still be written with its plain slashes.
    EXPECT_NE(written.find("\"https://two.example/portal\""), std::string::npos) << written;
    // "old" appears nowhere in the file, not even inside a hash.
    EXPECT_EQ(written.find("old"), std::string::npos);
    EXPECT_EQ(written.find("\"new\""), std::string::npos) << "no password in clear";
    // These accounts are stored at the minimum cost, m=8, t=1, p=1.
    EXPECT_NE(written.find("$argon2id$v=19$m=8,t=1,p=1$"), std::string::npos) << written;
    EXPECT_EQ(sign_in(first_portal, "ada", "old").hr, E_ACCESSDENIED);
    EXPECT_EQ(sign_in(first_portal, "ada", "new").hr, S_OK);
    EXPECT_EQ(sign_in(first_portal, "bob", "bobs").hr, S_OK);
    EXPECT_EQ(sign_in(first_portal, "a\\/\"b", "odd").hr, S_OK);
    // third_portal and its broken account must survive the rewrites of first_portal.
    EXPECT_EQ(sign_in(third_portal, "broken", "not a hash").hr, E_ACCESSDENIED) << "other portals kept";
    struct stat info{};
    ASSERT_EQ(stat(config_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Refusals leave the file as it was.
    const struct {
        std::string url, user, password, file;
        HRESULT hr;
        std::string text;
    } refused[] = {
        {"https://ONE.example/portal", "cy", "pw", "", E_INVALIDARG, ""},
        {first_portal, "", "pw", "", E_INVALIDARG, ""},
        {first_portal, "cy", "", "", E_INVALIDARG, ""},
        {first_portal, "cy", "pw", path("missing.json"), E_FAIL, ""},
        // R's texts hold no NUL: a password with one could never sign in.
        {first_portal, "cy", std::string("p\0w", 3), "", E_INVALIDARG,
         "the password holds a NUL character, which no sign-in can give"},
        {first_portal, "cy", std::string("\0", 1), "", E_INVALIDARG,
         "the password holds a NUL character, which no sign-in can give"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(add_account(c.url, c.user, c.password, c.file), c.hr) << c.url << " " << c.user;
        if (c.text.empty()) EXPECT_NE(error_text(), "<none>");
        else EXPECT_EQ(error_text(), c.text);
    }
    // After the refusals, the file must still be exactly what the four successful adds wrote.
    EXPECT_EQ(read_config(), written);
    // folder_ must hold only portals.json.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary file left";
}

TEST_F(portal_test, an_account_whose_hash_costs_more_than_the_limits_is_refused_by_name_unchecked)
{
    // Checked, the first would take 256 MiB and the second hold the sign-in
    // for minutes; neither is a hash of any password.
    write_config(R"({"portals": [{"url": "https://one.example/portal", "accounts": [
      {"user": "greedy", "password_hash": "$argon2id$v=19$m=262144,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA"},
      {"user": "slow", "password_hash": "$argon2id$v=19$m=65536,t=2000000,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA"}]}]})");
    // Each hash breaks one limit: greedy's m=262144 is twice 131072, and slow's t=2000000 is far
    // above 4.
    for (const std::string user : {"greedy", "slow"}) {
        const auto result = sign_in(first_portal, user, "any password");
        // The answer is E_FAIL, not E_ACCESSDENIED, and the message names the account and the
        // portal, gives the limits, and says to store the password again.
        EXPECT_EQ(result.hr, E_FAIL) << user;
        EXPECT_EQ(result.message, "the password hash of the account " + user + " at " + first_portal +
                                      " costs more to check than the host allows (m at most 131072 KiB, t at most "
                                      "4, p at most 4): store its password again");
        EXPECT_TRUE(result.token.empty());
    }
    EXPECT_FALSE(signed_in(first_portal));
}

TEST_F(portal_test, a_configuration_that_does_not_read_makes_no_sign_on_object)
{
    // The texts are an unclosed brace, an array, a portal with no fields, and accounts given as an
    // object instead of a list.
    for (const std::string& text : {std::string("{"), std::string("[]"), std::string(R"({"portals": [{}]})"),
                                    std::string(R"({"portals": [{"url": "u", "accounts": {}}]})")}) {
        write_config(text);
        CComPtr<stelmar::portal_sign_on> object;
        // A file that does not read makes creation itself fail, and the error text starts with the
        // file's path.
        EXPECT_EQ(object.CoCreateInstance(stelmar::clsid::portal_sign_on, nullptr, 0x17), E_FAIL) << text;
        EXPECT_EQ(error_text().rfind(config_, 0), 0u) << text;
    }
    // A FIFO in the file's place is refused at once: reading it would wait
    // for a writer for ever.
    std::filesystem::remove(config_);
    // The FIFO takes the file's own name, so the object finds it through TESS_HOST_PORTAL_FILE.
    ASSERT_EQ(mkfifo(config_.c_str(), 0600), 0);
    CComPtr<stelmar::portal_sign_on> object;
    EXPECT_EQ(object.CoCreateInstance(stelmar::clsid::portal_sign_on, nullptr, 0x17), E_FAIL);
    EXPECT_NE(error_text().find("not a regular file"), std::string::npos) << error_text();
}

} // namespace
