// StartProgram on the real shell: the "Open" verb, the working folder, and
// the wait for the started program.

#include <windows.h>

#include <gtest/gtest.h>

#include "setup/win32/start_program.h"
#include "tests/support/test_files.h"

namespace suite {
namespace {

using namespace driver;

// Gives the full path of cmd.exe in the system directory, so that the folder part expected below
// is known.
std::string CommandInterpreter() {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\cmd.exe";
}

// Cuts at the first CR or LF, since cmd ends the line it prints with them. A file that was not
// written gives "(missing)", which fails the comparison and shows up in its message.
std::string FirstLine(const std::string& path) {
    std::string text;
    if (!ReadText(path, text)) return "(missing)";
    return text.substr(0, text.find_first_of("\r\n"));
}

TEST(RealStartProgram, WaitsForTheProgramInTheFolderOfItsFileOrTheGivenOne) {
    const std::string folder = FreshFolder("start-program");
    const std::string program = CommandInterpreter();
    const std::string programFolder = program.substr(0, program.rfind('\\'));

    // A bare cd prints the current folder, so the redirected file records the working folder the
    // program got. The last argument asks for the wait; without it the file could be read before
    // cmd.exe has written it.
    StartProgram(program, "/c cd> \"" + folder + "default.txt\"", "", true);
    EXPECT_EQ(lstrcmpiA(FirstLine(folder + "default.txt").c_str(), programFolder.c_str()), 0)
        << FirstLine(folder + "default.txt") << " is not the folder part of " << program;

    StartProgram(program, "/c cd> \"" + folder + "given.txt\"", folder, true);
    // The folder ends in a separator and cd prints none, so one is added before comparing.
    EXPECT_EQ(lstrcmpiA((FirstLine(folder + "given.txt") + "\\").c_str(), folder.c_str()), 0)
        << FirstLine(folder + "given.txt");

    StartProgram(folder + "missing.exe", "", "", true);  // reports nothing and does not wait
    DeleteTree(folder);
}

}  // namespace
}  // namespace suite
