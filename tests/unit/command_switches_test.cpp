// The switches of an unattended run against the arguments that stay what
// they always were: a folder for "%Current%", whatever it looks like.

#include "common/command_switches.h"

#include <gtest/gtest.h>

namespace suite {
namespace {

// Where a single argument ends up: each kind stands for one of the three lists in the parser's
// result.
enum class Kind { Switch, Other, Error };

// Each argument is parsed alone, so no row depends on another. An unknown name made of letters
// before a colon is an error, as in "/x:1", while "/x1:y" with its digit stays an ordinary
// argument.
TEST(CommandLineSwitches, EachArgumentIsASwitchAnotherArgumentOrAnError) {
    struct Case {
        const char* argument;
        Kind kind;
        // Compared only in Switch rows; the empty text in the other rows is a filler.
        const char* value;   // of a switch
    };
    // The name matches in either case, but the value comes back as typed: "/MODE:Unattended" gives
    // "Unattended".
    const Case cases[] = {
        {"/mode:silent", Kind::Switch, "silent"},
        {"/MODE:Unattended", Kind::Switch, "Unattended"},
        {"/mode:quiet", Kind::Error, ""},
        {"/mode", Kind::Error, ""},
        {"/dir:C:\\Program Files\\Demo", Kind::Switch, "C:\\Program Files\\Demo"},
        {"/dir:", Kind::Error, ""},
        {"/Dir:\\\\server\\share\\Demo", Kind::Switch, "\\\\server\\share\\Demo"},
        {"/components:all", Kind::Switch, "all"},
        {"/components:1,3", Kind::Switch, "1,3"},
        {"/components:0", Kind::Error, ""},
        {"/components:1,,2", Kind::Error, ""},
        {"/components:one", Kind::Error, ""},
        {"/shortcuts:group,desktop", Kind::Switch, "group,desktop"},
        {"/shortcuts:none", Kind::Switch, "none"},
        {"/shortcuts:none,group", Kind::Error, ""},
        {"/shortcuts:startmenu", Kind::Error, ""},
        {"/lang:Polski", Kind::Switch, "Polski"},
        {"/overwrite:replace", Kind::Switch, "replace"},
        {"/overwrite:ask", Kind::Error, ""},
        {"/log:C:\\logs\\setup log.txt", Kind::Switch, "C:\\logs\\setup log.txt"},
        {"/help", Kind::Switch, ""},
        {"/HELP", Kind::Switch, ""},
        {"/help:me", Kind::Error, ""},
        {"/silent:yes", Kind::Error, ""},
        {"/x:1", Kind::Error, ""},
        // Not of a switch's form: what they always were.
        {"/S", Kind::Other, ""},
        {"/Uninstall", Kind::Other, ""},
        {"/x1:y", Kind::Other, ""},
        {"/", Kind::Other, ""},
        {"/:x", Kind::Other, ""},
        {"C:\\setup", Kind::Other, ""},
        {"C:\\Program Files\\My Setup", Kind::Other, ""},
        {"\\\\server\\share\\x", Kind::Other, ""},
        {"relative\\folder", Kind::Other, ""},
        {"", Kind::Other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const CommandLineSwitches parsed = ParseCommandLineSwitches({c.argument});
        // All three sizes are checked for every row, so an argument that landed in two lists would
        // fail as well.
        EXPECT_EQ(parsed.switches.size(), c.kind == Kind::Switch ? 1u : 0u);
        EXPECT_EQ(parsed.others.size(), c.kind == Kind::Other ? 1u : 0u);
        EXPECT_EQ(parsed.errors.size(), c.kind == Kind::Error ? 1u : 0u);
        // A failed EXPECT does not stop the test, so the list is checked again before its first
        // element is read.
        if (c.kind == Kind::Switch && !parsed.switches.empty()) {
            EXPECT_EQ(parsed.switches[0].value, c.value);
        }
        if (c.kind == Kind::Error && !parsed.errors.empty()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The message must begin with the argument as typed; the reason after it is left
            // open.
            EXPECT_EQ(parsed.errors[0].rfind(std::string(c.argument) + ": ", 0), 0u) << parsed.errors[0];
        }
    }
}

// The first "/dir" keeps its value, and the second goes to the errors instead of replacing it.
TEST(CommandLineSwitches, OtherArgumentsKeepTheirOrderBesideSwitchesAndASwitchGivenTwiceIsAnError) {
    const CommandLineSwitches parsed =
        ParseCommandLineSwitches({"/mode:silent", "D:\\media", "/dir:C:\\Demo", "/S", "/dir:C:\\Other"});
    EXPECT_EQ(parsed.others, (std::vector<std::string>{"D:\\media", "/S"}));
    ASSERT_EQ(parsed.switches.size(), 2u);
    EXPECT_TRUE(parsed.Has(SwitchName::Mode));
    EXPECT_EQ(parsed.Value(SwitchName::Dir), "C:\\Demo");
    EXPECT_FALSE(parsed.Has(SwitchName::Log));
    // The value of a switch that was not given is empty, just like that of "/help", so only Has
    // tells the two apart.
    EXPECT_EQ(parsed.Value(SwitchName::Log), "");
    EXPECT_EQ(parsed.errors, std::vector<std::string>{"/dir:C:\\Other: given twice"});
}

}  // namespace
}  // namespace suite
