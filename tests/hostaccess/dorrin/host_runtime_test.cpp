// Binding to the Dorrin host through its runtime-binding object, and the
// portal it does not have.
#include "installation_fixture.h"
#include "runtime_doubles.h"

#include "entry/error_channel.h"
#include "host_api.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace tess::testing {
namespace {

using words = std::array<uint16_t, 4>;
// The exact text every failed binding leaves in the status record; the tests compare it whole.
constexpr char16_t binding_failed[] = u"-Could not bind to a valid Tessellon Dorrin installation.";

// Converts a UTF-8 path to UTF-16, the form the status record stores.
std::u16string wide(const std::string& utf8) { return winc::utf8_to_utf16(utf8); }

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // "<unset>" lets the checks tell an absent variable apart from one set to an empty value.
    return value ? value : "<unset>";
}

class runtime_binding_test : public installation_test {
protected:
    void SetUp() override
    {
        installation_test::SetUp();
        // COM must be initialised on this thread before CoRegisterClassObject can register the
        // fake binding factory.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // GDAL_DATA is cleared so each test can see whether binding set it.
        unsetenv("GDAL_DATA");
    }
    void TearDown() override
    {
        // cookie_ stays 0 when no class was registered, as in the no_binding_class case, so only a
        // real registration is revoked.
        if (cookie_) CoRevokeClassObject(cookie_);
        installation_test::TearDown();
    }
    void register_binding()
    {
        // Registers the fake factory under the runtime-binding class ID. Creating that class
        // in-process then reaches the fake, and the fake counts how many instances were made.
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::runtime_binding, factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // <folder>/bin with the host library and the core; the binding loads both.
    std::filesystem::path install_into(const std::filesystem::path& folder)
    {
        const std::filesystem::path bin = folder / "bin";
        std::filesystem::create_directories(bin);
        // Copies two fake core libraries into bin. The loads list tells the fake binding which
        // libraries it reports as loaded, and clearing that list stands for a host library that
        // failed to load.
        std::filesystem::copy_file(FAKE_CORE_1234, bin / "Plexcore.so");
        std::filesystem::copy_file(FAKE_CORE_5678, bin / "Mirelm.so");
        factory->instance->loads = {bin / "Plexcore.so", bin / "Mirelm.so"};
        return bin;
    }
    const host_status_record& bind()
    {
        // bind returns a reference to the host's one status record. The failure test relies on
        // this to show that a second call gives the same record.
        host_api* host = api(false);
        EXPECT_NE(host, nullptr);
        return *host->host_status();
    }

    fake_ptr<fake_runtime_binding_factory> factory = make<fake_runtime_binding_factory>();

private:
    DWORD cookie_ = 0;
};

// The installed version and the host library's folder, read in full
// however long its path.
TEST_F(runtime_binding_test, success_reports_the_core_version_and_the_bin_folder)
{
    const std::filesystem::path bin = install_into(make_long_folder(320));
    register_binding();
    const host_status_record& record = bind();
    EXPECT_EQ(record.message, u"");
    // The core version arrives as four 16-bit words.
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
    EXPECT_EQ(record.install_dir, wide(bin.string()));
    // The binding was asked for product 2 exactly once, and "<null>" is what the fake records when
    // no version text is passed.
    EXPECT_EQ(factory->instance->products, std::vector<LONG>{2});
    EXPECT_EQ(factory->instance->versions, std::vector<std::string>{"<null>"});
    // With GDAL_DATA unset, binding points it at the gdaldata folder under bin.
    EXPECT_EQ(environment("GDAL_DATA"), (bin / "loxodata" / "gdaldata").string());
    EXPECT_EQ(com_error_text(), u"") << "binding writes no error text";
}

TEST_F(runtime_binding_test, gdal_data_already_set_is_left_alone)
{
    // A value set beforehand must survive binding unchanged.
    setenv("GDAL_DATA", "/chosen/by/the/user", 1);
    install_into(root);
    register_binding();
    EXPECT_EQ(bind().message, u"");
    EXPECT_EQ(environment("GDAL_DATA"), "/chosen/by/the/user");
}

enum class breaks { no_binding_class, refused_product, host_library_not_loaded };

class binding_failure_test : public runtime_binding_test, public ::testing::WithParamInterface<breaks> {};

// No registry is read: a registered Nuvex installation changes nothing. A
// failure is final, and no GDAL folder is set.
TEST_P(binding_failure_test, every_failure_gives_the_dorrin_text_once_and_for_all)
{
    const auto nuvex = make_installation("nuvex", FAKE_CORE_1234);
    // Registry keys for another installation are written so the test can show that binding ignores
    // them.
    write_registry(reg_section("HKEY_LOCAL_MACHINE", installation_key) + reg_text("InstallDir", nuvex.string()) +
                   reg_section("HKEY_LOCAL_MACHINE", dorrin_key) + reg_text("RealVersion", "10.8.1"));
    install_into(root);
    // Each parameter breaks exactly one step: no factory is registered, the product is refused
    // with E_FAIL, or no library is reported as loaded.
    if (GetParam() != breaks::no_binding_class) register_binding();
    if (GetParam() == breaks::refused_product) factory->instance->answer = E_FAIL;
    if (GetParam() == breaks::host_library_not_loaded) factory->instance->loads.clear();

    const host_status_record& record = bind();
    EXPECT_EQ(record.message, binding_failed);
    EXPECT_EQ(record.core_version, (words{0, 0, 0, 0}));
    EXPECT_EQ(record.install_dir, u"");
    EXPECT_EQ(environment("GDAL_DATA"), "<unset>");
    EXPECT_EQ(com_error_text(), u"");

    const int attempts = factory->created;
    // The factory is never reached when no class is registered. The other two failures use exactly
    // one instance.
    EXPECT_EQ(attempts, GetParam() == breaks::no_binding_class ? 0 : 1);
    // Repairs the fake. The cached failure must still be returned: the same record and message,
    // and no new instance.
    factory->instance->answer = S_OK;
    EXPECT_EQ(&bind(), &record);
    EXPECT_EQ(record.message, binding_failed) << "no second attempt";
    EXPECT_EQ(factory->created, attempts);
}

INSTANTIATE_TEST_SUITE_P(dorrin, binding_failure_test,
                         ::testing::Values(breaks::no_binding_class, breaks::refused_product,
                                           breaks::host_library_not_loaded));

// Neither portal operation binds the host; each leaves the refusal once.
TEST_F(runtime_binding_test, the_portal_is_refused_without_binding)
{
    install_into(root);
    register_binding();
    host_api* host = api(false);
    ASSERT_NE(host, nullptr);

    // portal_status gives VT_NULL. last_error hands its text out once and is empty on the next
    // read.
    VARIANT status = host->portal_status();
    EXPECT_EQ(status.vt, VT_NULL);
    EXPECT_EQ(host->last_error(), u"Not supported. Use TessellonNuvex");
    EXPECT_EQ(host->last_error(), u"");

    wide_string token = u"kept";
    EXPECT_FALSE(host->portal_sign_in(u"https://portal.example", u"user", u"secret", &token));
    // A refused sign-in leaves the caller's token untouched.
    EXPECT_EQ(token, u"kept");
    EXPECT_EQ(host->last_error(), u"Not supported. Use TessellonNuvex");
    // Neither portal call created a binding instance.
    EXPECT_EQ(factory->created, 0);
}

} // namespace
} // namespace tess::testing
