// A host application for the tests: it loads the installed package's
// library, adopts a recording host object through Rconnect and runs script
// tools with parameter arrays of the core library, as tessellon does. R
// starts once per process, so each test is a process of its own.
#pragma once

#include "free_threaded_worker.h"
#include "host_object_layout.h"
#include "stelmar/class_ids.h"
#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"
#include "winc/atl.h"
#include "winc/com.h"
#include "winc/kernel.h"
#include "winc/loader.h"
#include "winc/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace in_process_test {

inline std::string utf8(const char16_t* text)
{
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

inline std::u16string utf16(const std::string& text)
{
    std::u16string out(text.size(), u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

struct host_message_record {
    std::optional<std::string> text; // nothing: a null text
    int severity;
    DWORD thread;
};

// What a test host hears, whatever the layout of its host object.
class message_recorder {
public:
    bool take_break() { return break_requested.exchange(false); }
    void record(const tess::wide_char* text, int severity)
    {
        std::lock_guard lock(mutex_);
        messages.push_back({text ? std::optional<std::string>(utf8(text)) : std::nullopt, severity,
                            GetCurrentThreadId()});
    }
    void label(const tess::wide_char* text)
    {
        if (on_label) on_label(utf8(text));
    }

    // What arrived with that severity, concatenated (output comes in pieces).
    std::string text_of(int severity) const
    {
        std::string all;
        for (const auto& m : messages)
            if (m.text && m.severity == severity && !(severity == 1 && *m.text == "\n")) all += *m.text;
        return all;
    }
    void clear() { messages.clear(); }

    std::vector<host_message_record> messages;
    std::atomic<bool> break_requested{false};
    // Called on the R thread by tess_progress_label.
    std::function<void(const std::string&)> on_label;

private:
    std::mutex mutex_;
};

class recording_host final : public tess::host_object, public message_recorder {
public:
    bool poll_break() override { return take_break(); }
    void host_message(const tess::wide_char* text, int severity) override { record(text, severity); }
    void progress_pos(int) override {}
    void progress_label(const tess::wide_char* text) override { label(text); }
};

inline tess::rconnect_function load_rconnect(const std::string& library)
{
    HMODULE module = LoadLibraryW(utf16(library).c_str());
    if (!module) return nullptr;
    return reinterpret_cast<tess::rconnect_function>(GetProcAddress(module, "Rconnect"));
}

struct parameter {
    std::string name;
    bool output;
    std::string type;
    std::string text;
};

// A parameter array of the core library, the outputs read back by name.
class tool_parameters_array {
public:
    explicit tool_parameters_array(const std::vector<parameter>& parameters)
    {
        EXPECT_EQ(CoCreateInstance(stelmar::clsid::gp_parameter_array, nullptr, CLSCTX_INPROC_SERVER,
                                   winc::iid_of<stelmar::gp_parameter_building>(),
                                   reinterpret_cast<void**>(&building_)),
                  S_OK);
        array_ = CComQIPtr<stelmar::gp_array>(building_);
        for (const parameter& p : parameters)
            EXPECT_EQ(building_->append(CComBSTR(utf16(p.name).c_str()), p.output ? 1 : 0,
                                        CComBSTR(utf16(p.type).c_str()), CComBSTR(u""),
                                        CComBSTR(utf16(p.text).c_str())),
                      S_OK);
    }
    void* get() const { return static_cast<stelmar::gp_array*>(array_.p); }
    std::string text(LONG index) const
    {
        CComPtr<IUnknown> element;
        array_->get_element(index, &element);
        CComQIPtr<stelmar::gp_parameter> p(element);
        CComPtr<stelmar::gp_value> value;
        CComBSTR text;
        if (!p || p->get_value(&value) != S_OK || value->get_text(&text) != S_OK) return "<none>";
        return utf8(text);
    }

private:
    CComPtr<stelmar::gp_parameter_building> building_;
    CComPtr<stelmar::gp_array> array_;
};

// A folder of its own for each test process, removed with it.
class scratch_folder {
public:
    scratch_folder()
    {
        path_ = std::filesystem::temp_directory_path() / ("in_process_" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(path_);
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name, const std::string& content = "") const
    {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        if (!content.empty()) std::ofstream(p) << content;
        return p.string();
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// As tessellon does, the test host keeps a free-threaded worker.
inline void keep_a_free_threaded_worker()
{
    static std::once_flag started;
    std::call_once(started, tessellon::start_free_threaded_worker);
}

// The host's side once R runs: the connected host and its runner. Host is a
// recording host of the edition's layout; TESS_PACKAGE_LIBRARY names the
// edition's package library.
template <class Host> class in_process_session_of : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
        keep_a_free_threaded_worker();
        connect_ = load_rconnect(TESS_PACKAGE_LIBRARY);
        ASSERT_NE(connect_, nullptr);
    }

    void start()
    {
        ASSERT_EQ(connect_(&host_), reinterpret_cast<void*>(1));
        ASSERT_NE(host_.tool_runner, nullptr);
        started_ = true;
    }

    // Once R runs, the process ends as a host's does, through R's quit: the
    // status tells the test's outcome, and no static destructor runs while
    // the R thread waits.
    void TearDown() override
    {
        if (!started_) return;
        if (!host_.tool_runner) connect_(&host_);
        tool_parameters_array none({});
        const std::string folder = scratch_.path().string();
        run("unlink('" + folder + "', recursive = TRUE)\nq('no', status = " + (HasFailure() ? "1" : "0") + ")", none);
        ADD_FAILURE() << "R did not end the process";
    }

    // Runs the tool script text with the parameters; the runner's answer.
    int run(const std::string& script, tool_parameters_array& parameters)
    {
        const std::string path = scratch_.file("tool" + std::to_string(++tools_) + ".R", script);
        return host_.tool_runner(utf16(path).c_str(), parameters.get());
    }

    tess::rconnect_function connect_ = nullptr;
    Host host_;
    scratch_folder scratch_;
    int tools_ = 0;
    bool started_ = false;
};

using in_process_session = in_process_session_of<recording_host>;

} // namespace in_process_test
