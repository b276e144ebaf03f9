// tess_initialize: the binding result as an R list, and the host thread bound
// only by a call that bound the host, and only once.
#include "dispatch/call_dispatcher.h"
#include "embedded_r.h"
#include "fake_host_api.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "handles/routine_thunk.h"
#include "entry/routines.h"

#include <gtest/gtest.h>

#include <thread>

namespace tess::r::testing {
namespace {

using initialize = direct_entry<&routines::tess_initialize>;
using is_table = routine_thunk<&routines::dataset_is_table>;

class binding : public embedded_r_test {
protected:
    void SetUp() override
    {
        // The package's namespace, as far as tess_initialize asks for it.
        eval_r("getNamespace <- function(name) if (identical(name, 'tesslink')) globalenv() else "
               "base::getNamespace(name)");
        fake_.status.core_version = {3, 1, 0, 41833};
        fake_.status.install_dir = u"/opt/Tessellon Nuvex";
        host = &fake_;
    }
    void TearDown() override { host = nullptr; }

    static bool same(SEXP actual, const char* expected) { return r_identical(actual, eval_r(expected)); }

    fake_host_api fake_;
};

TEST_F(binding, a_bound_host_gives_its_version_and_folder_and_binds_the_calling_thread)
{
    SEXP first = initialize::entry();
    EXPECT_TRUE(same(first, "list(version = '3.1.0.41833', path = '/opt/Tessellon Nuvex')"));
    EXPECT_EQ(host_thread(), GetCurrentThreadId());
    EXPECT_TRUE(same(is_table::entry(R_NilValue), "NULL"));

    // Again: the same list, the same thread.
    EXPECT_TRUE(same(initialize::entry(), "list(version = '3.1.0.41833', path = '/opt/Tessellon Nuvex')"));
    EXPECT_EQ(host_thread(), GetCurrentThreadId());
    EXPECT_EQ(fake_.status_calls, 2);
}

TEST_F(binding, a_failed_binding_reports_its_reason_and_binds_no_thread)
{
    fake_.status.message = u"-Tessellon Nuvex is not installed";
    EXPECT_TRUE(same(initialize::entry(), "list(error = 'Tessellon Nuvex is not installed')"));
    EXPECT_EQ(host_thread(), 0u);
    EXPECT_EQ(r_error_message([] { is_table::entry(R_NilValue); }),
              "Could not bind to a valid Tessellon installation");

    // A later call that binds binds its own thread.
    fake_.status.message.clear();
    EXPECT_TRUE(same(initialize::entry(), "list(version = '3.1.0.41833', path = '/opt/Tessellon Nuvex')"));
    EXPECT_EQ(host_thread(), GetCurrentThreadId());
}

TEST_F(binding, a_thread_already_bound_stays_bound)
{
    DWORD other = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        bind_host_thread(other);
    }).join();
    initialize::entry();
    EXPECT_EQ(host_thread(), other);
}

TEST_F(binding, an_r_error_while_finding_the_namespace_ends_the_call_unbound)
{
    eval_r("getNamespace <- function(name) stop('no namespace here')");
    EXPECT_EQ(r_error_message([] { initialize::entry(); }), "no namespace here");
    EXPECT_EQ(host_thread(), 0u);
}

TEST_F(binding, without_the_host_access_library_it_fails_to_load)
{
    host = nullptr;
    EXPECT_EQ(r_error_message([] { initialize::entry(); }), "Failed to load 'sablon_nuvex.so'");
    EXPECT_EQ(host_thread(), 0u);

    // In process the text waits for the next hand-off instead.
    in_process = true;
    EXPECT_TRUE(same(initialize::entry(), "NULL"));
    EXPECT_EQ(call_dispatcher::instance().pending_error, "Failed to load 'sablon_nuvex.so'");
    in_process = false;
}

} // namespace
} // namespace tess::r::testing
