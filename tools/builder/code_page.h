#pragma once
// The single-byte Windows code pages the builder writes texts in: UTF-8 from
// the script to the bytes the installer shows, and back for dumps.

#include <cstddef>
#include <string>
#include <string_view>

namespace suite {

bool IsKnownCodePage(int codePage);
// The code pages the builder knows, for messages: "874, 1250, ...".
std::string KnownCodePages();

// Converts UTF-8 text to the code page. False when the text is not UTF-8 or
// holds a character the code page has no byte for; `badOffset` is then the
// byte offset of that character in `utf8`, and `badCharacter` its U+ form.
bool EncodeToCodePage(int codePage, std::string_view utf8, std::string& bytes, std::size_t& badOffset,
                      std::string& badCharacter);

// The code page's bytes as UTF-8; every byte has a character.
std::string DecodeFromCodePage(int codePage, std::string_view bytes);

}  // namespace suite
