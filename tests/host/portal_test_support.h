// What the portal tests share: a configuration file of their own through
// TESS_HOST_PORTAL_FILE, accounts stored at libsodium's minimum cost, and
// sign-on objects made as callers make them.
#pragma once

#include "dataset_test_support.h"

#include "stelmar/portal.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace host_test {

// These match the URLs in three_portals letter for letter; the tests expect the same URLs in other
// case to be unknown.
inline const std::string first_portal = "https://one.example/portal";
inline const std::string second_portal = "https://two.example/portal";
inline const std::string third_portal = "https://three.example/portal";

// Three known portals, the first active; accounts are added by the tests.
inline const std::string three_portals = R"({
  "active_url": "https://one.example/portal",
  "portals": [
    {"url": "https://one.example/portal", "version": "11.3", "organization": "One", "accounts": []},
    {"url": "https://two.example/portal", "version": "10.9", "organization": "Two"},
    {"url": "https://three.example/portal", "accounts": [{"user": "broken", "password_hash": "not a hash"}]}
  ]
})";

// By length, so that a NUL inside the text stays.
inline CComBSTR bstr(const std::string& utf8_text)
{
    const std::u16string text = winc::utf8_to_utf16(utf8_text);
    // An empty text is made from u"" instead of by length from the empty string's data.
    return text.empty() ? CComBSTR(u"") : CComBSTR(int(text.size()), text.data());
}

class portal_test : public dataset_test {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        config_ = path("portals.json");
        // The file is written before TESS_HOST_PORTAL_FILE names it, so every object the test
        // makes reads the three portals.
        write_config(three_portals);
        setenv("TESS_HOST_PORTAL_FILE", config_.c_str(), 1);
    }
    void TearDown() override
    {
        // Unset before the base class tears down, so nothing made later reads this test's file.
        unsetenv("TESS_HOST_PORTAL_FILE");
        dataset_test::TearDown();
    }

    // Truncates the file and writes the text in its place.
    void write_config(const std::string& text) { std::ofstream(config_) << text; }
    // Reads the whole file as bytes, so tests can compare it exactly.
    std::string read_config() const
    {
        std::ifstream in(config_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // An empty file passes a null file name, so the object stores into the file
    // TESS_HOST_PORTAL_FILE names.
    HRESULT add_account(const std::string& url, const std::string& user, const std::string& password,
                        const std::string& file = {})
    {
        CComPtr<stelmar::portal_accounts> accounts;
        EXPECT_EQ(accounts.CoCreateInstance(stelmar::clsid::portal_accounts, nullptr, 0x17), S_OK);
        // If creation failed, E_FAIL is returned instead of calling through a null pointer.
        if (!accounts) return E_FAIL;
        return accounts->add_account(file.empty() ? nullptr : bstr(file).m_str, bstr(url), bstr(user),
                                     bstr(password), stelmar::portal_hash_cost::minimum);
    }

    // Each call makes a new object; on failure the error text is added to the test's message.
    static CComPtr<stelmar::portal_sign_on> sign_on()
    {
        CComPtr<stelmar::portal_sign_on> made;
        EXPECT_EQ(made.CoCreateInstance(stelmar::clsid::portal_sign_on, nullptr, 0x17), S_OK) << error_text();
        return made;
    }

    struct sign_in_result {
        HRESULT hr;
        std::string token, referer, message;
        LONG expires = -1;
    };
    // A fresh object serves each sign-in, so anything seen across calls is state held by the
    // process.
    static sign_in_result sign_in(const std::string& url, const std::string& user, const std::string& password)
    {
        sign_in_result result{};
        CComBSTR token, referer, message;
        // expires is written straight into the result, so it stays -1 unless sign_in sets it.
        result.hr = sign_on()->sign_in(bstr(url), bstr(user), bstr(password), &token, &referer, &result.expires,
                                       &message);
        result.token = utf8(token);
        result.referer = utf8(referer);
        result.message = utf8(message);
        return result;
    }

    // flag starts false, so a call that does not set it reads as not signed in.
    static bool signed_in(const std::string& url)
    {
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(sign_on()->IsSignedOn(bstr(url), &flag), S_OK);
        return flag != VARIANT_FALSE;
    }

    std::string config_;
};

} // namespace host_test
