// tess_portal over a host double: what reaches the host, and, in process,
// that the pending error (the next .tess_err) holds the host's words or the
// routine's own, never a password or token.
#include "embedded_r.h"
#include "host_api_double.h"
#include "r_expect.h"

#include "dispatch/call_dispatcher.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "handles/routine_thunk.h"

#include "winc/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess::r::testing {
namespace {

// Host double that records each sign-in as url, user and password joined by spaces, always writes
// a token, and on refusal sets the host error text; it also counts status reads.
class portal_host final : public host_api_double {
public:
    bool portal_sign_in(const wide_string& url, const wide_string& user, const wide_string& password,
                        wide_string* token) override
    {
        // The password is kept here so the test can show it reached the host while never appearing
        // in the pending error.
        sign_ins.push_back(winc::utf16_to_utf8(url + u" " + user + u" " + password));
        *token = u"issued-token";
        if (!accept) error_text = u"Invalid user name or password.";
        return accept;
    }
    VARIANT portal_status() override
    {
        ++status_reads;
        return host_api_double::portal_status();
    }
    std::vector<std::string> sign_ins;
    int status_reads = 0;
    bool accept = false;
};

class portal_routine : public embedded_r_test {
protected:
    void SetUp() override { host = &host_; }
    // Clears the global host, the in-process flag and the dispatcher's pending error so none of
    // them carries into the next test.
    void TearDown() override
    {
        host = nullptr;
        in_process = false;
        call_dispatcher::instance().pending_error.clear();
    }
    // Builds an R list of four arguments, with NULL elements kept in their slots, and hands its
    // elements to the routine's direct entry.
    static SEXP portal(const std::string& arguments)
    {
        SEXP args = eval_r("list(" + arguments + ")");
        return direct_entry<&routines::tess_portal>::entry(VECTOR_ELT(args, 0), VECTOR_ELT(args, 1),
                                                           VECTOR_ELT(args, 2), VECTOR_ELT(args, 3));
    }

    portal_host host_;
};

TEST_F(portal_routine, in_process_failures_wait_in_the_pending_error_without_secrets)
{
    in_process = true;
    const struct {
        const char* arguments;
        const char* pending;
        std::vector<std::string> sign_ins;
    } cases[] = {
        {"'u', 'ada', 's3cret', NULL", "Invalid user name or password.", {"u ada s3cret"}},
        {"'u', NULL, NULL, NULL", "Invalid user name or password.", {"u  "}},
        {"'u', 1, 's3cret', NULL", "invalid 'username' param", {}},
        {"'u', 'ada', 7, NULL", "invalid 'password' param", {}},
        {"'u', 'ada', 's3cret', 'tok-en'", "sign-in with a token is not supported", {}},
        {"'u', 'ada', 's3cret', 1", "invalid 'token' param", {}},
        {"3, 'ada', 's3cret', NULL", "missing 'url' param", {}},
    };
    std::string& pending = call_dispatcher::instance().pending_error;
    // NULL user and password reach the host as empty text, giving "u  ". A non-text user, password
    // or token, a token string or a non-text url each stop before the host is asked.
    for (const auto& c : cases) {
        host_.sign_ins.clear();
        pending.clear();
        EXPECT_EQ(portal(c.arguments), R_NilValue) << c.arguments;
        EXPECT_EQ(pending, c.pending) << c.arguments;
        EXPECT_EQ(host_.sign_ins, c.sign_ins) << c.arguments;
    }
    // The status is only read after a sign-in the host accepts.
    EXPECT_EQ(host_.status_reads, 0);

    // Signed in: the status is read and nothing is pending.
    host_.accept = true;
    pending.clear();
    EXPECT_EQ(portal("'u', 'ada', 's3cret', NULL"), R_NilValue) << "the double's status is VT_NULL";
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(host_.status_reads, 1);
    // A NULL url with non-text other arguments still answers NULL, and the status is read once
    // more.
    EXPECT_EQ(portal("NULL, 1, 2, 3"), R_NilValue);
    EXPECT_EQ(host_.status_reads, 2);
}

} // namespace
} // namespace tess::r::testing
