/*
 * Runs IsSafeEntryName over a table of names and compares each answer with the expected one. The
 * names cover paths that leave their folder, characters and endings that are refused, and device
 * names beside harmless lookalikes.
 */
#include "container/entry_name.h"

#include <gtest/gtest.h>

namespace suite {
namespace {

// A device name is refused in whichever component it stands and whatever extension follows:
// "sub\Nul", "lpt5\x" and "PRN.log.txt" all fail. Spaces before the dot do not hide it, as "AUX
// .txt" shows, but a second digit makes "LPT10" an ordinary name.
TEST(EntryName, OnlyPlainFilesInsideTheirFolderAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"readme.txt", true},
        {"sub\\deeper\\file.dat", true},
        {"no extension", true},
        {" leading space.txt", true},
        {".hidden", true},
        {"a..b", true},
        {"CONSOLE.txt", true},     // only the exact device names are devices
        {"COM0", false},           // COM0 and LPT0 are devices as well
        {"lpt0.txt", false},
        {"COM\xb9", false},         // so are the superscript digits
        {"CONIN$", false},
        {"conout$.log", false},
        {"CLOCK$", false},
        {"clock$.txt", false},
        {"sub\\Keybd$", false},
        {"KEYBD$ .dat", false},
        {"CLOCK", true},           // without the dollar sign only a name
        {"keybd$x", true},
        {"LPT10", true},
        {"\xe9t\xe9.txt", true},   // code-page letters
        {"", false},
        {"\\rooted.txt", false},
        {"\\\\server\\share\\x", false},
        {"\\\\?\\C:\\x", false},
        {"\\??\\C:\\x", false},
        {"C:", false},
        {"C:x", false},
        {"C:\\x", false},
        {"..\\evil.txt", false},
        {"sub\\..\\..\\evil.txt", false},
        {"..", false},
        {".", false},
        {"sub\\.\\x", false},
        {"sub\\\\x", false},       // an empty component
        {"sub\\", false},
        {"a/b", false},
        {"/etc", false},
        {"file.txt:stream", false},
        {"tab\there", false},
        {"line\x01", false},
        {"star*", false},
        {"what?", false},
        {"quote\"", false},
        {"less<", false},
        {"more>", false},
        {"pipe|", false},
        {"dot.", false},
        {"sub.\\x", false},
        {"space ", false},
        {"CON", false},
        {"con.txt", false},
        {"sub\\Nul", false},
        {"PRN.log.txt", false},
        {"aux ", false},
        {"AUX .txt", false},
        {"COM1", false},
        {"com9.dat", false},
        {"LPT1", false},
        {"lpt5\\x", false},
    };
    // The quotes in the message make an empty name or a trailing space visible.
    for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << '"' << c.name << '"';
}

}  // namespace
}  // namespace suite
