#pragma once
// Small text helpers shared by the installer and the uninstaller. Texts are
// 8-bit strings in the system code page; only ASCII letters change case.

#include <string>

namespace suite {

char LowerAscii(char c);

// Byte comparison with ASCII letters taken as lower case: <0, 0 or >0.
int CompareIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// Every occurrence of placeholder (exact case), scanned left to right; the
// inserted text is not scanned again.
std::string ReplaceAll(const std::string& text, const std::string& placeholder,
                       const std::string& replacement);

// Leading and trailing space characters removed.
std::string TrimSpaces(const std::string& text);

}  // namespace suite
