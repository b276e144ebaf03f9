// `tessellon portal add-account` leaves no copy of the password in freed
// memory: the free scanner, preloaded into the command, looks into every
// block the command frees for the password's first characters, in UTF-8 and
// in UTF-16.
#include "command_process.h"
#include "portal_test_support.h"

namespace {

using namespace host_test;

using portal_secret_copies = portal_test;

TEST_F(portal_secret_copies, add_account_overwrites_every_copy_of_the_password_it_frees)
{
#ifndef TESS_FREE_SCANNER
    GTEST_SKIP() << "no free scanner in this tree";
#else
    // Long enough that a string grown character by character moves, and
    // with characters of two, three and four bytes in UTF-8.
    const std::string passwords[] = {"Zq8#Lw3!Rt6$Yp1%Nv4&Kc7*Hb2@", "Ünïcödé-pässwörd-€-日本語-🔑-42"};
    int user = 0;
    for (const std::string& password : passwords) {
        const std::string secret = path("secret" + std::to_string(user) + ".txt");
        const std::string report = path("report" + std::to_string(user) + ".txt");
        std::ofstream(secret) << password << "\n";
        const std::string name = "user" + std::to_string(user++);
        command_process command({"portal", "add-account", "--config", config_, first_portal, name}, password + "\n",
                                {"LD_PRELOAD=" TESS_FREE_SCANNER, "TESS_FREE_SCAN_SECRET_FILE=" + secret,
                                 "TESS_FREE_SCAN_REPORT=" + report});
        EXPECT_EQ(command.end(), 0) << command.errors();
        EXPECT_EQ(file_text(report), "armed\n") << password << ": blocks freed with the password in them";
        EXPECT_EQ(sign_in(first_portal, name, password).hr, S_OK) << password;
    }
#endif
}

} // namespace
