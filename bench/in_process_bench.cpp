// The cost of the hand-off between the R thread and the host thread, side by
// side in one run: (a) a bare condition-variable ping-pong of two threads;
// (b) a guarded routine called from a tool next to the same loop in
// standalone R, and their difference per call next to (a); (c) a trivial
// tool run, median of 50, next to one gc() in that R. (a) and (b) are the
// medians of a few interleaved rounds, so that a burst of load elsewhere on
// the machine moves one round, not the figures.
#include "host_object_layout.h"
#include "stelmar/class_ids.h"
#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"
#include "winc/atl.h"
#include "winc/com.h"
#include "winc/loader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ping_pong_microseconds(int rounds)
{
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            std::unique_lock lock(m);
            // The predicate makes the wait return only once the other side has set `turn`, which
            // covers spurious wakeups and a notify that was sent before this thread began waiting.
            cv.wait(lock, [&] { return turn == 1; });
            turn = 0;
            cv.notify_one();
        }
    });
    // The clock starts after the thread is created, so thread start-up is left out. It stops
    // before `join`, so each measured round trip is just one lock, notify and wait on each side.
    const auto start = clock_type::now();
    for (int i = 0; i < rounds; ++i) {
        std::unique_lock lock(m);
        turn = 1;
        cv.notify_one();
        cv.wait(lock, [&] { return turn == 0; });
    }
    const auto elapsed = clock_type::now() - start;
    other.join();
    return std::chrono::duration<double, std::micro>(elapsed).count() / rounds;
}

// A host object for the benchmark: it never asks for a break and drops progress updates. It sets
// `failed` once any severity-1 message arrives whose text is non-null and does not start with a
// newline, and `main` turns that flag into the exit status.
class quiet_host final : public tess::host_object {
public:
    bool poll_break() override { return false; }
    void host_message(const tess::wide_char* text, int severity) override
    {
        if (severity == 1 && text && text[0] != u'\n') failed = true;
    }
    void progress_pos(int) override {}
    void progress_label(const tess::wide_char*) override {}
    bool failed = false;
};

// Each byte is widened to one `char16_t`, and `narrow` cuts each unit back to one byte, so both
// round-trip only ASCII text. `narrow` gives an empty string for a null `BSTR` and stops at the
// first zero unit.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string narrow(const BSTR s)
{
    std::string out;
    for (const char16_t* p = s; p && *p; ++p) out.push_back(static_cast<char>(*p));
    return out;
}

// Runs the tool text; its one output's text.
std::string run_tool(quiet_host& host, const std::string& folder, const std::string& script)
{
    // Every call overwrites the same script file. The runner gets that path and an array holding a
    // single output `GPString` parameter named "out", and the text read back from element 0 is
    // what the tool's `list(...)` returned.
    const std::string path = folder + "/bench_tool.R";
    std::ofstream(path) << script;
    CComPtr<stelmar::gp_parameter_building> building;
    CoCreateInstance(stelmar::clsid::gp_parameter_array, nullptr, CLSCTX_INPROC_SERVER,
                     winc::iid_of<stelmar::gp_parameter_building>(), reinterpret_cast<void**>(&building));
    building->append(CComBSTR(u"out"), stelmar::gp_direction::output, CComBSTR(u"GPString"), CComBSTR(u""),
                     CComBSTR(u""));
    CComQIPtr<stelmar::gp_array> array(building);
    host.tool_runner(wide(path).c_str(), static_cast<stelmar::gp_array*>(array.p));
    CComPtr<IUnknown> element;
    array->get_element(0, &element);
    CComQIPtr<stelmar::gp_parameter> parameter(element);
    CComPtr<stelmar::gp_value> value;
    CComBSTR text;
    parameter->get_value(&value);
    value->get_text(&text);
    return narrow(text);
}

// Takes its argument by value, so `nth_element` reorders a copy. With an even count it returns the
// upper of the two middle values, and it needs at least one value.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The same loop text runs both inside the tool and in standalone R, so the difference between the
// two timings is the hand-off cost of 100,000 calls.
constexpr const char* call_loop = "for (i in 1:100000) .Call('tess_fromWkt2P4', 4326L)";

double standalone_loop_seconds()
{
    // Initialisation and one warm-up call run before `system.time`, so neither is counted. Only
    // the elapsed seconds are printed, and that is the single line read back.
    const std::string command = std::string("Rscript --vanilla -e \"suppressMessages(library(tesslink)); "
                                            "invisible(.Call('tess_initialize')); invisible(.Call('tess_fromWkt2P4', 4326L)); "
                                            "cat(system.time(") +
                                call_loop + ")[['elapsed']])\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[64] = {};
    // Returns -1 when the pipe cannot be opened or prints nothing.
    if (!pipe || !std::fgets(buffer, sizeof buffer, pipe.get())) return -1;
    return std::atof(buffer);
}

} // namespace

int main()
{
    const char* package_library = std::getenv("TESS_PACKAGE_LIBRARY");
    // The environment variable, when set, overrides the library path compiled in.
    const std::string library = package_library ? package_library : TESS_PACKAGE_LIBRARY;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::u16string library_wide(library.begin(), library.end());
    HMODULE module = LoadLibraryW(library_wide.c_str());
    auto connect = module ? reinterpret_cast<tess::rconnect_function>(GetProcAddress(module, "Rconnect")) : nullptr;
    quiet_host host;
    // Gives up if the library does not load, has no `Rconnect`, the connect call returns false, or
    // it leaves `tool_runner` unset.
    if (!connect || !connect(&host) || !host.tool_runner) {
        std::fprintf(stderr, "R did not start in process (%s)\n", library.c_str());
        return 1;
    }
    char folder_template[] = "/tmp/in_process_bench_XXXXXX";
    // `mkdtemp` replaces the `XXXXXX` in place, which is why the template is a writable array and
    // not a literal.
    const std::string folder = mkdtemp(folder_template);

    const std::string in_process_tool =
        std::string("tool_exec <- function(params_in, params_out) {\n"
                    "  invisible(.Call('tess_initialize')); .Call('tess_fromWkt2P4', 4326L)\n"
                    "  list(as.character(system.time(") +
        call_loop + ")[['elapsed']]))\n}\n";
    constexpr int rounds = 3;
    std::vector<double> ping_pongs, in_process_runs, standalone_runs;
    // Each round runs (a), then (b) in process, then (b) standalone, so a slow stretch of the
    // machine tends to hit all three in the same round.
    for (int i = 0; i < rounds; ++i) {
        ping_pongs.push_back(ping_pong_microseconds(20000));
        in_process_runs.push_back(std::atof(run_tool(host, folder, in_process_tool).c_str()));
        standalone_runs.push_back(standalone_loop_seconds());
    }
    const double ping_pong = median(ping_pongs);
    std::printf("(a) condition-variable ping-pong, per round trip: %.1f us\n", ping_pong);
    const double in_process_seconds = median(in_process_runs);
    const double standalone_seconds = median(standalone_runs);
    // Seconds per call, turned into microseconds. For example, 2.5 s in process against 2.0 s
    // standalone gives 0.5 / 100000 s, which is 5 us per call.
    const double per_call = (in_process_seconds - standalone_seconds) / 100000 * 1e6;
    std::printf("(b) tess_fromWkt2P4 x 100,000: in process %.2f s, standalone R %.2f s (%.2f x; goal at most 1.3): "
                "hand-off %.1f us per call (%.2f x (a); goal at most 2)\n",
                in_process_seconds, standalone_seconds, in_process_seconds / standalone_seconds, per_call,
                per_call / ping_pong);

    std::vector<double> runs;
    for (int i = 0; i < 50; ++i) {
        const auto start = clock_type::now();
        run_tool(host, folder, "tool_exec <- function(params_in, params_out) NULL\n");
        runs.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    // With 50 runs, index 25 is the 26th smallest, the upper median.
    std::nth_element(runs.begin(), runs.begin() + 25, runs.end());
    const double gc_ms = 1000 * std::atof(run_tool(host, folder,
                                                   "tool_exec <- function(params_in, params_out)\n"
                                                   "  list(as.character(system.time(gc())[['elapsed']]))\n")
                                              .c_str());
    std::printf("(c) trivial tool run, median of 50: %.1f ms; one gc() in that R: %.1f ms (%.2f x; goal at most "
                "1.5)\n",
                runs[25], gc_ms, gc_ms > 0 ? runs[25] / gc_ms : 0.0);
    std::filesystem::remove_all(folder);
    // `_exit` skips stdio flushing and static destructors, so pending output must be flushed here
    // first.
    std::fflush(nullptr);
    // R runs inside: the process ends as the host application's does.
    _exit(host.failed ? 1 : 0);
}
