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

// The code page's bytes as UTF-8 with every letter in lower case, for
// comparing file names as Windows does: "License.TXT" and "license.txt" name
// one file there, and so do "\xc4" and "\xe4" in code page 1252.
std::string FoldedFileName(int codePage, std::string_view bytes);

// A file name as the system gives it (code page 0: UTF-8 already) in UTF-8,
// and back. A code page the builder does not know is taken as UTF-8.
std::string SystemNameToUtf8(int systemCodePage, const std::string& name);
bool Utf8ToSystemName(int systemCodePage, const std::string& utf8, std::string& name);

}  // namespace suite
