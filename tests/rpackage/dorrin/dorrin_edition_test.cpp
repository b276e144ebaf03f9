// What sets the Dorrin build of the package library apart: its names and
// texts, and the library as R loads it (its memory default and host-object
// words: dorrin_host_words_test.cpp).
#include "entry/edition_names.h"
#include "in_process/commands.h"

#include "winc/loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace tess::r::testing {
namespace {

TEST(dorrin_edition, names_and_texts)
{
    EXPECT_EQ(std::u16string(edition.host_library_file), u"sablon.so");
    EXPECT_STREQ(edition.host_library_load_failure, "Failed to load 'sablon.so'");
    EXPECT_STREQ(edition.unload_notice, "nimbrel Terminated!\n");
    EXPECT_EQ(std::u16string(edition.own_library_file), u"nimbrel.so");
    EXPECT_STREQ(edition.r_program_name, "tessellon:nimbrel");
    const std::string wrapper = command_wrapper_line(3);
    size_t count = 0;
    for (size_t at = wrapper.find("PACKAGE='nimbrel')"); at != std::string::npos;
         at = wrapper.find("PACKAGE='nimbrel')", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << wrapper;
    EXPECT_EQ(wrapper.find("nimbrel_nuvex"), std::string::npos);
}

// Loaded as R loads it, the library brings the Dorrin host-access library
// from its own folder and answers to the Dorrin init routine's name.
TEST(dorrin_edition, the_library_loads_sablon_beside_it_and_exports_its_init_routine)
{
    void* library = dlopen(NIMBREL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "R_init_nimbrel"), nullptr);
    EXPECT_NE(dlsym(library, "Rconnect"), nullptr);
    EXPECT_EQ(dlsym(library, "R_init_nimbrel_nuvex"), nullptr);
    EXPECT_NE(GetModuleHandleW(u"sablon.so"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"sablon_nuvex.so"), nullptr);
}

} // namespace
} // namespace tess::r::testing
