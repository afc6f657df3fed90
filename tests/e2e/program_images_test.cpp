// Setup.exe and UnInstall.exe as files: 32-bit GUI programs whose manifests
// ask for administrator rights and name the systems they support; and the
// shipped programs' sizes.

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace suite {
namespace {

using namespace driver;

TEST(ProgramImages, SetupAndUnInstallAskForAdministratorRights) {
    const char* supportedSystems[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
    };
    for (const char* program : {"Setup.exe", "UnInstall.exe"}) {
        const ProgramImage image = ReadProgramImage(ProgramPath(program));
        EXPECT_TRUE(image.i386Gui) << program;
        EXPECT_NE(image.manifest.find("level=\"requireAdministrator\""), std::string::npos) << program;
        for (const char* id : supportedSystems) {
            EXPECT_NE(image.manifest.find(id), std::string::npos) << program << " " << id;
        }
    }
}

// The programs ship as the Win32 build makes them. A program that grows past
// its size has taken in more of the libraries than it uses (the linker map,
// -Wl,-Map, tells what pulled what). Setup.exe is held to twice the peer
// installer's stub of 96,768 bytes; UnInstall.exe is copied into every
// installation and into the temporary folder at every removal.
TEST(ProgramImages, ShippedProgramsStayWithinTheirSizes) {
    const struct {
        const char* program;
        std::size_t limit;
    } limits[] = {{"Setup.exe", 2 * 96768}, {"UnInstall.exe", 150 * 1024}, {"LinkWrap.exe", 100 * 1024}};
    for (const auto& l : limits) {
        const ProgramImage image = ReadProgramImage(ProgramPath(l.program));
        EXPECT_GT(image.fileSize, 0u) << l.program;
        EXPECT_LE(image.fileSize, l.limit) << l.program;
    }
}

}  // namespace
}  // namespace suite
