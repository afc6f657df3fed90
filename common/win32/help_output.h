#pragma once
// The text of "/help": on the standard output the caller gave the program
// (a pipe, a file), else on the console of the program that started it, else
// in a message box.

#include <string>

namespace suite {

// text: lines ended by "\n". mayOpenWindow false (a silent run): never a
// message box, so the text may go nowhere.
void ShowHelp(const std::string& title, const std::string& text, bool mayOpenWindow);

}  // namespace suite
