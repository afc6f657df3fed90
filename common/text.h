#pragma once
// Small text helpers shared by the installer and the uninstaller. Texts are
// 8-bit strings in the system code page; only ASCII letters change case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace suite {

bool IsAsciiLetter(char c);
char LowerAscii(char c);

// Byte comparison with ASCII letters taken as lower case: <0, 0 or >0.
int CompareIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);
bool StartsWithIgnoringCase(const std::string& text, const std::string& start);
bool EndsWithIgnoringCase(const std::string& text, const std::string& end);
// Whether word stands in text at position at (at most text's size).
bool MatchesAtIgnoringCase(const std::string& text, std::size_t at, const std::string& word);
bool ContainsIgnoringCase(const std::string& text, const std::string& word);
// The text with its ASCII letters in lower case.
std::string LowerAsciiText(const std::string& text);

// Every occurrence of placeholder (exact case), scanned left to right; the
// inserted text is not scanned again.
std::string ReplaceAll(const std::string& text, const std::string& placeholder,
                       const std::string& replacement);

// Leading and trailing space characters removed.
std::string TrimSpaces(const std::string& text);
// The parts of a text between the separators, empty ones included; one part
// for a text without a separator.
std::vector<std::string> SplitAt(const std::string& text, char separator);

// Two lower-case hexadecimal digits per byte.
std::string LowerHexText(const std::string& bytes);

// The value in decimal digits, zeros in front up to minDigits. The programs
// format numbers with these rather than printf, whose floating-point support
// would be most of a program's library code.
void AppendDecimal(std::string& out, std::uint64_t value, int minDigits = 1);

// The digits from position at up to the first other character, as a number
// that wraps in 32 bits; 0 when there are none.
std::uint32_t DecimalDigitsValue(const std::string& text, std::size_t at = 0);
// An optional sign at position at, then the digits as above, wrapping in 32
// bits as the runtime's atoi does. Callers skip their own leading blanks.
std::int32_t SignedDecimalValue(const std::string& text, std::size_t at = 0);

// As printf's "%.2f" writes a float: rounded to the nearest hundredth, an
// exact tie to the even one. For magnitudes below 2^53 hundredths.
std::string TwoDecimalsText(float value);

}  // namespace suite
