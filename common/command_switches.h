#pragma once
// The switches of an unattended run, shared by Setup and UnInstall. A switch
// is "/name:value" or "/name", with a name of a fixed list, letter case
// aside. An argument of that form whose name is not on the list (or whose
// value is missing, wrong or given twice) is a command-line error; every
// other argument stays what it always was (Setup's first one names
// "%Current%"), so that no folder path is ever taken for a switch: a path
// holds a colon only after its drive letter.

#include <string>
#include <vector>

namespace suite {

enum class SwitchName { Mode, Dir, Components, Shortcuts, Lang, Overwrite, Log, Help };

struct SwitchSpelling {
    SwitchName name;
    const char* text;     // as written after the slash, in lower case
    bool takesValue;      // "/name:value"; otherwise "/name" alone
};

// The list, in the order the help text shows it.
constexpr SwitchSpelling SwitchSpellings[] = {
    {SwitchName::Mode, "mode", true},           {SwitchName::Dir, "dir", true},
    {SwitchName::Components, "components", true}, {SwitchName::Shortcuts, "shortcuts", true},
    {SwitchName::Lang, "lang", true},           {SwitchName::Overwrite, "overwrite", true},
    {SwitchName::Log, "log", true},             {SwitchName::Help, "help", false},
};

struct CommandSwitch {
    SwitchName name;
    std::string value;
};

struct CommandLineSwitches {
    std::vector<CommandSwitch> switches;   // in the order given
    std::vector<std::string> others;       // the arguments that are no switch, in order
    std::vector<std::string> errors;       // one text per wrong switch, naming it as given

    bool Has(SwitchName name) const;
    // The value of a switch given, "" when it was not.
    std::string Value(SwitchName name) const;
};

// Sorts the arguments (without the program's own name) into switches,
// other arguments and errors. Values are checked where the switch alone
// can tell: the two modes, the overwrite answers, the shortcut names, "all"
// or numbers for the components; what needs the Settings (a language's
// name, a component's number) is checked by the caller.
CommandLineSwitches ParseCommandLineSwitches(const std::vector<std::string>& arguments);

// The items of a switch's list value ("1,3", "group,desktop"), empty ones
// included.
std::vector<std::string> SwitchListItems(const std::string& value);

}  // namespace suite
