#pragma once
// Small text helpers shared by the installer and the uninstaller. Texts are
// 8-bit strings in the system code page; only ASCII letters change case.

#include <cstdint>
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

// The value in decimal digits, zeros in front up to minDigits. The programs
// format numbers with these rather than printf, whose floating-point support
// would be most of a program's library code.
void AppendDecimal(std::string& out, std::uint64_t value, int minDigits = 1);

// As printf's "%.2f" writes a float: rounded to the nearest hundredth, an
// exact tie to the even one. For magnitudes below 2^53 hundredths.
std::string TwoDecimalsText(float value);

}  // namespace suite
