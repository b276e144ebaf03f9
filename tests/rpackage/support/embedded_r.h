// An embedded R session for tests of code that calls the R API: started once
// per process on the main thread, never stopped (R cannot start twice).
#pragma once

#include "r/r_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tess::r::testing {

// Starts R unless it runs already. Fails the process when R cannot start.
void start_embedded_r();

// Parses and evaluates R code in the global environment; an R error fails
// the current test and gives R NULL. The result is unprotected.
SEXP eval_r(const std::string& code);

// Makes a native entry callable from R code as .Call(<name>, ...): name is
// bound in the global environment to the entry's address.
void define_entry(const char* name, DL_FUNC entry);
template <class... Args>
void define_entry(const char* name, SEXP (*entry)(Args...))
{
    define_entry(name, reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(entry)));
}

// Runs body under an R error handler: the message of the R error it raised,
// or nothing when it returned normally.
std::optional<std::string> r_error_message(const std::function<void()>& body);

// R's identical() of two values.
bool r_identical(SEXP a, SEXP b);
// deparse() of a value, on one line, for messages.
std::string r_deparse(SEXP x);

// Whether R's collector has collected a value (which gets an attribute
// for it): watch_collection(x) returns a token,
// collected(token) runs gc() and tells whether x is gone.
int watch_collection(SEXP x);
bool collected(int token);

// A fixture that starts R before the first test of the suite.
class embedded_r_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_embedded_r(); }
};

} // namespace tess::r::testing
