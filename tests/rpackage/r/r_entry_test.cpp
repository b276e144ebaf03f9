/*
 * Tests r_entry and direct_entry, which run a routine body, catch what it throws, and raise that
 * text as an R error only after the body's C++ objects are destroyed. r_error_message reports the
 * text of the R error that a call raised. Each kind of exception maps to a fixed text. r_error and
 * std exceptions give their own text, and format characters pass through as plain data.
 */
#include "r_expect.h"
#include "r/r_error.h"
#include "handles/routine_thunk.h"

#include "winc/atl/exception.h"

#include <new>

namespace tess::r::testing {
namespace {

class r_entry_test : public embedded_r_test {};

struct destruction_flag {
    bool* destroyed;
    ~destruction_flag() { *destroyed = true; }
};

// The lambdas capture nothing, so they reach the test's flag through this global.
bool* live_flag = nullptr;

TEST_F(r_entry_test, the_error_is_raised_after_the_body_s_objects_are_gone)
{
    bool destroyed = false;
    live_flag = &destroyed;
    const auto message = r_error_message([] {
        r_entry([]() -> SEXP {
            destruction_flag guard{live_flag};
            raise_r_error("boom");
        });
    });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "boom");
    // The guard's destructor ran before R's error jump, so nothing in the body was skipped.
    EXPECT_TRUE(destroyed);
}

TEST_F(r_entry_test, every_exception_becomes_its_text)
{
    struct case_t {
        const char* what;
        void (*thrower)();
        const char* message;
    };
    const case_t cases[] = {
        {"format characters pass as data", [] { throw r_error("100% %s %d"); }, "100% %s %d"},
        {"std exception", [] { throw std::domain_error("incorrect type, argument: x"); }, "incorrect type, argument: x"},
        {"allocation", [] { throw std::bad_alloc(); }, "out of memory"},
        {"COM failure", [] { throw CAtlException(E_FAIL); }, "error 0x80004005"},
        {"COM out of memory", [] { throw CAtlException(E_OUTOFMEMORY); }, "out of memory"},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
    for (const case_t& c : cases) {
        // Static, so the capture-less inner lambda can call the thrower chosen for this iteration.
        static void (*thrower)();
        thrower = c.thrower;
        const auto message = r_error_message([] { r_entry([]() -> SEXP { thrower(); return R_NilValue; }); });
        ASSERT_TRUE(message.has_value()) << c.what;
        EXPECT_EQ(*message, c.message) << c.what;
    }
}

TEST(r_error_text_test, a_long_text_is_cut_on_a_character_boundary)
{
    // 8190 bytes of 'a' followed by two two-byte characters, 8194 bytes in all.
    const std::string text = std::string(8190, 'a') + "\xc3\xa9\xc3\xa9";
    std::string kept;
    try {
        throw r_error(text);
    } catch (...) {
        kept = detail::stash_current_exception_text();
    }
    // Both é are dropped, so the kept text never ends in half of a two-byte character.
    EXPECT_EQ(kept, std::string(8190, 'a'));
}

SEXP echo(SEXP x) { return x; }
SEXP fails(SEXP) { raise_r_error("direct failure"); }

TEST_F(r_entry_test, direct_entries_return_or_raise)
{
    protect_counter protect;
    SEXP x = protect.protect(eval_r("7L"));
    // A returning routine's value passes through unchanged.
    EXPECT_EQ(direct_entry<&echo>::entry(x), x);
    // raise_r_error inside a direct entry ends as an R error with its own text.
    const auto message = r_error_message([] { direct_entry<&fails>::entry(R_NilValue); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "direct failure");
}

} // namespace
} // namespace tess::r::testing
