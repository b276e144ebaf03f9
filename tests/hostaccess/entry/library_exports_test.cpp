// The shipped library as the R package library meets it: loaded from its
// path, with `api` as its only export.
#include "host_api.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> defined_dynamic_symbols(const std::string& library)
{
    const std::string command = "nm -D --defined-only '" + library + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    EXPECT_TRUE(pipe);
    std::set<std::string> symbols;
    if (!pipe) return symbols;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) symbols.insert(name);
    }
    return symbols;
}

TEST(library_exports, api_is_the_only_export_of_either_edition)
{
    EXPECT_EQ(defined_dynamic_symbols(SABLON_NUVEX_PATH), (std::set<std::string>{"api"}));
    EXPECT_EQ(defined_dynamic_symbols(SABLON_PATH), (std::set<std::string>{"api"}));
}

TEST(library_exports, api_resolves_by_name_and_hands_out_one_object)
{
    void* library = dlopen(SABLON_NUVEX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<tess::api_function>(dlsym(library, "api"));
    ASSERT_NE(entry, nullptr);
    tess::host_api* host = entry(false);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(entry(true), host);
    // Each library keeps its own flag and COM start; this one has its own copy.
    EXPECT_NE(host, api(true));
}

} // namespace
