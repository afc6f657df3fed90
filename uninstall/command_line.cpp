/*
 * Splits a command line into items and reads or builds the parameters of the removal run.
 * IsRemovalRun and AskFoldersArgument expect the program at index 0, as SplitCommandLine delivers
 * it, and understand the text RemovalRunParameters makes once it follows the program name.
 */
#include "uninstall/command_line.h"

#include <cstdint>

#include "common/uninstall_log.h"

namespace suite {

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    for (;;) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
        if (i >= n) break;
        std::string item;
        bool quoted = false;
        while (i < n) {
            const char c = commandLine[i];
            if (c == '"') {
                // Quotes may open inside an item: a" b"c becomes the single item a bc. An unclosed
                // quote runs to the end.
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                item += c;
            }
            ++i;
        }
        // A pair of quotes with nothing inside still adds an empty item, so later arguments keep
        // their positions.
        items.push_back(std::move(item));
    }
    return items;
}

bool IsRemovalRun(const std::vector<std::string>& arguments) {
    return arguments.size() > 1 && TrimSpaces(arguments[1]) == RemovalRunSwitch;
}

int DecimalValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return SignedDecimalValue(text, i);
}

int AskFoldersArgument(const std::vector<std::string>& arguments) {
    return arguments.size() > 2 ? DecimalValue(arguments[2]) : 0;
}

std::string RemovalRunParameters(int askFolders) {
    return std::string(RemovalRunSwitch) + " " + (askFolders != 0 ? "1" : "0");
}

}  // namespace suite
