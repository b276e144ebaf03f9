// Rconnect's states over one start of R, and the starts that fail for good.
#include "in_process_host.h"

#include <cstdlib>

namespace in_process_test {
namespace {

void* const disconnect = reinterpret_cast<void*>(1);

class connect_test : public in_process_session {};

TEST_F(connect_test, hosts_are_adopted_replaced_and_disconnected)
{
    // A value that is no number is reported during the start, before
    // Rconnect returns.
    setenv("R_MAX_MEM_SIZE", "1);q(", 1);
    EXPECT_EQ(connect_(nullptr), nullptr) << "a first call without a host starts nothing";
    start();
    EXPECT_EQ(host_.text_of(0), "R_MAX_MEM_SIZE ignored: not a number\n");
    for (const auto& m : host_.messages) EXPECT_EQ(m.thread, GetCurrentThreadId());
    const tess::tool_runner_function runner = host_.tool_runner;

    recording_host other;
    EXPECT_EQ(connect_(&other), &host_);
    EXPECT_EQ(host_.tool_runner, nullptr);
    EXPECT_EQ(other.tool_runner, runner);
    // The host already connected stays connected and keeps its runner.
    EXPECT_EQ(connect_(&other), &other);
    EXPECT_EQ(other.tool_runner, runner);
    EXPECT_EQ(connect_(nullptr), &other);
    EXPECT_EQ(other.tool_runner, nullptr);
    EXPECT_EQ(connect_(&host_), disconnect);
    EXPECT_EQ(host_.tool_runner, runner);
    EXPECT_EQ(connect_(disconnect), disconnect);
    EXPECT_EQ(host_.tool_runner, nullptr);
    EXPECT_EQ(connect_(disconnect), disconnect);

    // R still waits for work: connected again, a tool runs.
    EXPECT_EQ(connect_(&host_), disconnect);
    tool_parameters_array parameters({{"in_process", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) list(as.character(.tesslink_inproc))", parameters), 0);
    EXPECT_EQ(parameters.text(0), "TRUE");
}

// Each start that fails is final: the next call fails the same way.
void expect_final_failure(tess::rconnect_function connect)
{
    ASSERT_NE(connect, nullptr);
    recording_host host;
    EXPECT_EQ(connect(&host), nullptr);
    EXPECT_EQ(host.tool_runner, nullptr);
    EXPECT_EQ(connect(&host), nullptr);
}

TEST(start_failure, another_r_major_version)
{
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    scratch_folder scratch;
    scratch.file("R/library/base/DESCRIPTION", "Package: base\nVersion: 3.6.3\n");
    setenv("R_HOME", (scratch.path() / "R").c_str(), 1);
    expect_final_failure(load_rconnect(TESS_PACKAGE_LIBRARY));
}

TEST(start_failure, a_library_outside_an_r_library_folder)
{
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    expect_final_failure(load_rconnect(TESS_BUILD_LIBRARY));
}

TEST(start_failure, no_host_access_library_beside_it)
{
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    scratch_folder scratch;
    const std::filesystem::path libs = scratch.path() / "lib" / "tesslink" / "libs";
    std::filesystem::create_directories(libs);
    std::filesystem::copy_file(TESS_PACKAGE_LIBRARY, libs / "nimbrel_nuvex.so");
    expect_final_failure(load_rconnect((libs / "nimbrel_nuvex.so").string()));
}

} // namespace
} // namespace in_process_test
