/*
 * Runs `tessellon portal add-account`: run_portal_command checks the command word, parse splits
 * the rest, and add_account converts the URL and user to UTF-16, reads the password, then starts
 * COM and passes all of it to the host's portal accounts object. The password is read before COM
 * starts, so a refused or cancelled prompt never creates that object.
 */
#include "portal/portal_command.h"

#include "password_input.h"

#include "stelmar/class_ids.h"
#include "stelmar/portal.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon {
namespace {

constexpr char usage[] = "usage: tessellon portal add-account [--config FILE] URL USER\n"
                         "  reads the password from standard input\n";

// As a shell reports a command that SIGINT ended.
constexpr int interrupted_exit = 128 + SIGINT;

// Every failure inside add_account prints one line and gives exit status 1.
int fail(const std::string& reason)
{
    std::fprintf(stderr, "tessellon portal add-account: %s\n", reason.c_str());
    return 1;
}

std::string error_description()
{
    CComPtr<IErrorInfo> info;
    CComBSTR text;
    if (GetErrorInfo(0, &info) == S_OK && info) info->GetDescription(&text);
    // Empty when the failing call left no error info, so the reason after the colon may be blank.
    return text ? winc::utf16_to_utf8(std::u16string_view(text.m_str, text.Length())) : std::string();
}

// COM for the command's thread, unless the application already entered an
// apartment there.
class com_session {
public:
    com_session() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~com_session()
    {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    com_session(const com_session&) = delete;
    com_session& operator=(const com_session&) = delete;
    // RPC_E_CHANGED_MODE means the thread is already in another apartment; COM works there, but
    // that call must not be balanced by CoUninitialize.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

struct add_account_words {
    std::string config;
    std::string url;
    std::string user;
};

bool parse(const std::vector<std::string_view>& words, add_account_words& out)
{
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // --config is taken once and only with a following word; a second --config, or one as the
        // last word, falls to the next branch and is a usage error.
        if (words[i] == "--config" && i + 1 < words.size() && out.config.empty()) {
            out.config = words[++i];
            if (out.config.empty()) return false;
        } else if (words[i].starts_with("--")) {
            return false;
        } else {
            positional.push_back(words[i]);
        }
    }
    // Exactly two non-empty words: "URL USER" parses, "URL" alone or a third word does not.
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty()) return false;
    out.url = positional[0];
    out.user = positional[1];
    return true;
}

int add_account(const add_account_words& words)
{
    bool url_valid = false, user_valid = false;
    const std::u16string url = winc::utf8_to_utf16(words.url, &url_valid);
    const std::u16string user = winc::utf8_to_utf16(words.user, &user_valid);
    if (!url_valid || !user_valid) return fail("the URL and the user must be UTF-8 text");
    password_bstr password;
    std::string failure;
    // The prompt shows the URL and user as typed, in UTF-8.
    switch (read_password("Password for " + words.user + " at " + words.url + ": ", password, failure)) {
    case password_read::done: break;
    case password_read::refused: return fail(failure);
    case password_read::interrupted: return interrupted_exit;
    }

    com_session com;
    if (!com.usable()) return fail("COM cannot start on this thread");
    CComPtr<stelmar::portal_accounts> accounts;
    if (FAILED(accounts.CoCreateInstance(stelmar::clsid::portal_accounts, nullptr, CLSCTX_INPROC_SERVER)) || !accounts)
        return fail("the host's portal accounts cannot be reached: " + error_description());
    const CComBSTR file(words.config.c_str());
    // Without --config a null file name leaves the choice of file to the host; the UTF-16 strings
    // are passed with explicit lengths.
    if (FAILED(accounts->add_account(words.config.empty() ? nullptr : file.m_str, CComBSTR(int(url.size()), url.data()),
                                     CComBSTR(int(user.size()), user.data()), password.get(),
                                     stelmar::portal_hash_cost::interactive)))
        return fail(error_description());
    std::printf("stored the account %s at %s\n", words.user.c_str(), words.url.c_str());
    return 0;
}

} // namespace

int run_portal_command(int argc, char** argv)
{
    // A negative argc is treated as no words.
    std::vector<std::string_view> words(argv, argv + (argc > 0 ? argc : 0));
    add_account_words parsed;
    if (words.empty() || words[0] != "add-account" || !parse({words.begin() + 1, words.end()}, parsed)) {
        std::fputs(usage, stderr);
        return 2;
    }
    return add_account(parsed);
}

} // namespace tessellon
