#pragma once
// Plain intro and finish texts made into the rich text the wizard's boxes show.

#include <string>

namespace suite {

// Whether a text is rich text already.
bool IsRichText(const std::string& text);

// `text` is in code page `codePage`; lines end with LF or CR LF. The result
// is plain ASCII: bytes above 0x7F are written as \'hh, and the code page is
// named so that the box shows them as the language's letters.
std::string PlainToRichText(const std::string& text, int codePage);

}  // namespace suite
