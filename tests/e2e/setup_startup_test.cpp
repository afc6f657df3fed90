// The real Setup.exe started under Wine, in folders with and without a usable
// "Settings" file.

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "tools/settings_writer.h"

namespace suite {
namespace {

using namespace driver;

SetupSettings OneLanguageProduct() {
    SetupSettings settings;
    settings.productName = "Startup Test";
    settings.installDirectory = "%ProgramFiles%\\Startup Test\\";
    settings.languages.resize(1);
    settings.languages[0].languageName = "English";
    return settings;
}

// Runs Setup.exe in the folder and expects the settings error: one message
// box and no other window, OK ends the process with exit code 0.
void ExpectSettingsError(const std::string& folder) {
    TestProcess setup = TestProcess::Start(ProgramPath("Setup.exe"), "", folder);
    ASSERT_TRUE(setup.started());
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, setup.id()));
    EXPECT_EQ(box.title, "INSTALL");
    EXPECT_EQ(box.text, "Fatal Error in the Settings!");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(TopWindows(setup.id()).size(), 1u) << "only the message box is shown";
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_EQ(setup.WaitForExit(), 0);
}

TEST(SetupStartup, NoSettingsShowsTheFatalMessageAndEndsWithZero) {
    ExpectSettingsError(FreshFolder("startup-no-settings"));
}

TEST(SetupStartup, SettingsOutsideTheFormatsLimitsAreRefusedTheSameWay) {
    const std::string folder = FreshFolder("startup-bad-settings");
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(WriteSettings(OneLanguageProduct(), bytes, error)) << error;
    // The language index follows the switch, two texts, three words and six empty texts.
    std::vector<unsigned char> tooManyLanguages = bytes;
    const std::size_t offset = 2 + (2 + OneLanguageProduct().installDirectory.size()) +
                               (2 + OneLanguageProduct().productName.size()) + 6 + 12;
    tooManyLanguages[offset] = 101;
    ASSERT_TRUE(WriteBytes(folder + "Settings", tooManyLanguages));
    ExpectSettingsError(folder);
}

TEST(SetupStartup, ReadableSettingsOpenTheWizard) {
    const std::string folder = FreshFolder("startup-good-settings");
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(WriteSettings(OneLanguageProduct(), bytes, error)) << error;
    ASSERT_TRUE(WriteBytes(folder + "Settings", bytes));
    TestProcess setup = TestProcess::Start(ProgramPath("Setup.exe"), "\"D:\\some folder\"", folder);
    ASSERT_TRUE(setup.started());
    HWND window = WaitForWindow("Startup Test", setup.id());
    ASSERT_NE(window, nullptr) << "the wizard opens, with no message before it";
    EXPECT_EQ(TopWindows(setup.id()).size(), 1u);
    Close(window);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, setup.id()));
    ASSERT_TRUE(AnswerMessageBox(box, IDYES));
    EXPECT_EQ(setup.WaitForExit(), 0);
    DeleteTree(folder);
}

}  // namespace
}  // namespace suite
