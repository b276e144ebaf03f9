// The sign-in's check of a password, built in from Plexcore's sources with a
// verifier that notes each hash it checks: every name given costs one check
// of a hash of the same cost, whether it has an account or not, and a hash
// that costs more than the limits is not checked at all.
#include "portal/credential_check.h"
#include "portal/hash_limits.h"
#include "portal/password_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace host;

// Hashes the verifier was asked to check, in order; each case clears it first.
std::vector<std::string> checked_hashes;

// Notes the hash, then answers with the real password_matches, so the answers stay those of a real
// check.
bool noting_verifier(const std::string& hash, const secret_text& password)
{
    checked_hashes.push_back(hash);
    return password_matches(hash, password);
}

TEST(portal_credentials, every_name_costs_one_check_of_the_same_cost_and_the_answer_stays)
{
    // Hashed at the interactive cost, so it is within the limits and its cost can be compared with
    // that of unknown_user_hash().
    const std::string hash = hash_password(secret_text(std::string_view("correct horse")), hash_cost::interactive);
    const portal_account ada{u"ada", hash};
    // This hash string does not parse as a hash.
    const portal_account broken{u"broken", "not a hash"};
    // m=262144 KiB is twice the limit of 131072, so the hash is refused with no check at all.
    const portal_account costly{u"costly", "$argon2id$v=19$m=262144,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"};
    const std::string& unknown = unknown_user_hash();
    // checked is the exact list of hashes the verifier saw: a name with no account, or with an
    // unparsable hash, is checked once against unknown_user_hash, and an empty password is refused
    // with no check for any account.
    const struct {
        const portal_account* account;
        std::string password;
        credential_check answer;
        std::vector<std::string> checked;
    } cases[] = {
        {&ada, "correct horse", credential_check::accepted, {hash}},
        {&ada, "correct horsE", credential_check::refused, {hash}},
        {nullptr, "correct horse", credential_check::refused, {unknown}},
        // Whatever the check of an unknown name answers, it is refused.
        {nullptr, "no account has this password", credential_check::refused, {unknown}},
        {&broken, "not a hash", credential_check::refused, {unknown}},
        {&costly, "correct horse", credential_check::beyond_hash_limits, {}},
        {&ada, "", credential_check::refused, {}},
        {nullptr, "", credential_check::refused, {}},
    };
    for (const auto& c : cases) {
        checked_hashes.clear();
        EXPECT_EQ(check_credentials(c.account, secret_text(std::string_view(c.password)), noting_verifier), c.answer)
            << (c.account ? "an account" : "no account") << ", password " << c.password;
        EXPECT_EQ(checked_hashes, c.checked) << c.password;
    }
    // cost_of_hash reads m, t and p out of each string; both strings must parse before their
    // fields are compared.
    const auto account_cost = cost_of_hash(hash);
    const auto unknown_cost = cost_of_hash(unknown);
    ASSERT_TRUE(account_cost && unknown_cost);
    EXPECT_EQ(unknown_cost->memory_kib, account_cost->memory_kib);
    EXPECT_EQ(unknown_cost->passes, account_cost->passes);
    EXPECT_EQ(unknown_cost->lanes, account_cost->lanes);
    // unknown_user_hash returns the same object on every call, so its address matches the
    // reference taken above.
    EXPECT_EQ(&unknown_user_hash(), &unknown) << "made once";
}

TEST(portal_credentials, a_hash_names_its_cost_and_the_limits_sit_a_little_above_the_default)
{
    // The limits are m at most 131072, t at most 4 and p at most 4: m=131072, t=4, p=4 is still
    // within, while m=131073, t=5 or p=5, each just one over, is not.
    const struct {
        std::string hash;
        // The "v=" part is optional and argon2i parses as well as argon2id, but argon2d does not,
        // and neither do m, t and p in another order, an empty, negative or overflowing number, or
        // a hash with no salt and hash parts.
        bool readable;
        argon2_cost cost;
        bool within;
    } cases[] = {
        {"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", true, {65536, 2, 1}, true},
        {"$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA", true, {8, 1, 1}, true},
        {"$argon2i$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA", true, {4096, 3, 1}, true},
        {"$argon2id$m=65536,t=2,p=1$c2FsdA$aGFzaA", true, {65536, 2, 1}, true},
        {"$argon2id$v=19$m=131072,t=4,p=4$c2FsdA$aGFzaA", true, {131072, 4, 4}, true},
        {"$argon2id$v=19$m=131073,t=2,p=1$c2FsdA$aGFzaA", true, {131073, 2, 1}, false},
        {"$argon2id$v=19$m=262144,t=2,p=1$c2FsdA$aGFzaA", true, {262144, 2, 1}, false},
        {"$argon2id$v=19$m=65536,t=5,p=1$c2FsdA$aGFzaA", true, {65536, 5, 1}, false},
        {"$argon2id$v=19$m=65536,t=2000000,p=1$c2FsdA$aGFzaA", true, {65536, 2000000, 1}, false},
        {"$argon2id$v=19$m=65536,t=4294967295,p=1$c2FsdA$aGFzaA", true, {65536, 4294967295, 1}, false},
        {"$argon2id$v=19$m=65536,t=2,p=5$c2FsdA$aGFzaA", true, {65536, 2, 5}, false},
        {"not a hash", false, {}, false},
        {"", false, {}, false},
        {"$argon2d$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", false, {}, false},
        {"$argon2id$v=19$t=2,m=65536,p=1$c2FsdA$aGFzaA", false, {}, false},
        {"$argon2id$v=19$m=,t=2,p=1$c2FsdA$aGFzaA", false, {}, false},
        {"$argon2id$v=19$m=-1,t=2,p=1$c2FsdA$aGFzaA", false, {}, false},
        {"$argon2id$v=19$m=99999999999999999999999,t=2,p=1$c2FsdA$aGFzaA", false, {}, false},
        {"$argon2id$v=19$m=65536,t=2,p=1", false, {}, false},
    };
    // A value beyond 32 bits, as the m=99999999999999999999999 case shows, does not parse at all,
    // while t=4294967295 still parses and is then simply over the limit.
    for (const auto& c : cases) {
        const auto cost = cost_of_hash(c.hash);
        ASSERT_EQ(cost.has_value(), c.readable) << c.hash;
        // A string that does not parse has no cost to compare, so that case stops at the has_value
        // check.
        if (!cost) continue;
        EXPECT_EQ(cost->memory_kib, c.cost.memory_kib) << c.hash;
        EXPECT_EQ(cost->passes, c.cost.passes) << c.hash;
        EXPECT_EQ(cost->lanes, c.cost.lanes) << c.hash;
        EXPECT_EQ(within_hash_limits(*cost), c.within) << c.hash;
    }
    // The host application's own cost is within them.
    const auto written = cost_of_hash(hash_password(secret_text(std::string_view("pw")), hash_cost::interactive));
    ASSERT_TRUE(written);
    EXPECT_TRUE(within_hash_limits(*written));
    // This text is what the over-limit sign-in message quotes in its parentheses.
    EXPECT_EQ(hash_limits_text(), "m at most 131072 KiB, t at most 4, p at most 4");
}

} // namespace
