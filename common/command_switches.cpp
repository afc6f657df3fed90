/*
 * Sorts command-line arguments into accepted switches, other arguments and error texts, in one
 * pass that keeps their order. Each argument is first judged by its form, then looked up in
 * SwitchSpellings, then checked for repetition and for a fitting value; the first check that fails
 * decides where it goes. A wrong switch doesn't stop the pass, so one call gathers the errors of
 * the whole command line, and the caller must look at them before it relies on the switches.
 */
#include "common/command_switches.h"

#include "common/text.h"

namespace suite {
namespace {

bool IsSwitchNameCharacter(char c) { return IsAsciiLetter(c); }

// The items of a comma-separated list; false for an empty item.
bool ListItems(const std::string& list, std::vector<std::string>& items) {
    items = SwitchListItems(list);
    for (const std::string& item : items) {
        if (item.empty()) return false;
    }
    return true;
}

// At most nine digits, so the largest accepted number, 999999999, fits a signed 32-bit integer. A
// leading zero is refused, which rules out both "0" and "01".
bool IsPositiveNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 || text[0] == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Why a value does not fit its switch, "" when it does.
std::string ValueFault(SwitchName name, const std::string& value) {
    // Comes before the switch, so "/dir" and "/dir:" get the same text and the cases below can
    // count on a value that isn't empty.
    if (value.empty()) return "has no value";
    std::vector<std::string> items;
    switch (name) {
    case SwitchName::Mode:
        return EqualIgnoringCase(value, "silent") || EqualIgnoringCase(value, "unattended")
                   ? std::string()
                   : "takes silent or unattended";
    case SwitchName::Overwrite:
        return EqualIgnoringCase(value, "keep") || EqualIgnoringCase(value, "replace") ? std::string()
                                                                                        : "takes keep or replace";
    case SwitchName::Components:
        if (EqualIgnoringCase(value, "all")) return std::string();
        if (!ListItems(value, items)) return "takes all or numbers separated by commas";
        for (const std::string& item : items) {
            if (!IsPositiveNumber(item)) return "takes all or numbers separated by commas";
        }
        return std::string();
    case SwitchName::Shortcuts:
        if (!ListItems(value, items)) return "takes group, desktop, quicklaunch or none, separated by commas";
        for (const std::string& item : items) {
            const bool known = EqualIgnoringCase(item, "group") || EqualIgnoringCase(item, "desktop") ||
                               EqualIgnoringCase(item, "quicklaunch");
            // "none" counts only as the single item: "none,desktop" is a fault, while a repeated
            // "group,group" passes.
            const bool none = EqualIgnoringCase(item, "none") && items.size() == 1;
            if (!known && !none) return "takes group, desktop, quicklaunch or none, separated by commas";
        }
        return std::string();
    // Free text: whatever isn't empty is accepted here.
    case SwitchName::Dir:
    case SwitchName::Lang:
    case SwitchName::Log:
    case SwitchName::Help: return std::string();
    }
    return std::string();
}

}  // namespace

std::vector<std::string> SwitchListItems(const std::string& value) { return SplitAt(value, ','); }

bool CommandLineSwitches::Has(SwitchName name) const {
    for (const CommandSwitch& given : switches) {
        if (given.name == name) return true;
    }
    return false;
}

// "" also comes back for a switch given without a value, such as "/help"; Has tells the two apart.
std::string CommandLineSwitches::Value(SwitchName name) const {
    for (const CommandSwitch& given : switches) {
        if (given.name == name) return given.value;
    }
    return std::string();
}

CommandLineSwitches ParseCommandLineSwitches(const std::vector<std::string>& arguments) {
    CommandLineSwitches result;
    for (const std::string& argument : arguments) {
        // "/" and a name of letters, then a colon or the end.
        std::size_t end = 1;
        while (end < argument.size() && IsSwitchNameCharacter(argument[end])) ++end;
        // The length is tested before the first character is read, so an empty argument and a lone
        // "/" fall through to the others. So does "/mode2:x", because the name scan stops at the
        // digit.
        const bool switchForm = argument.size() > 1 && argument[0] == '/' && end > 1 &&
                                (end == argument.size() || argument[end] == ':');
        const std::string name = switchForm ? argument.substr(1, end - 1) : std::string();
        const SwitchSpelling* spelling = nullptr;
        for (const SwitchSpelling& candidate : SwitchSpellings) {
            if (EqualIgnoringCase(name, candidate.text)) spelling = &candidate;
        }
        const bool hasValue = switchForm && end < argument.size();
        // Without a colon, only a listed name is a switch: "/S" or "/Uninstall"
        // stay what they were.
        if (!switchForm || (!hasValue && spelling == nullptr)) {
            result.others.push_back(argument);
            continue;
        }
        if (spelling == nullptr) {
            result.errors.push_back(argument + ": no such switch");
            continue;
        }
        // Only accepted switches are in the list, so after a faulty "/mode:x" a later
        // "/mode:silent" is still taken.
        if (result.Has(spelling->name)) {
            result.errors.push_back(argument + ": given twice");
            continue;
        }
        if (!spelling->takesValue) {
            // A bare colon counts as a value here: "/help:" is an error.
            if (hasValue) {
                result.errors.push_back(argument + ": takes no value");
            } else {
                result.switches.push_back(CommandSwitch{spelling->name, std::string()});
            }
            continue;
        }
        // Cut at the first colon only: for "/dir:C:\Apps", end is 4 and the value is "C:\Apps",
        // its own colon kept.
        const std::string value = hasValue ? argument.substr(end + 1) : std::string();
        const std::string fault = ValueFault(spelling->name, value);
        if (!fault.empty()) {
            result.errors.push_back(argument + ": " + fault);
            continue;
        }
        result.switches.push_back(CommandSwitch{spelling->name, value});
    }
    return result;
}

}  // namespace suite
