// Comparing R values made by the library with R values written as R code.
#pragma once

#include "embedded_r.h"
#include "r/r_protect.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::r::testing {

// identical(actual, <expected code>); actual is protected meanwhile.
inline ::testing::AssertionResult r_equals(SEXP actual, const std::string& expected_code)
{
    protect_counter protect;
    protect.protect(actual);
    SEXP expected = protect.protect(eval_r(expected_code));
    if (r_identical(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << r_deparse(actual) << ", expected " << expected_code;
}

} // namespace tess::r::testing
