#pragma once
// Writes a "Settings" file: the exact inverse of the installer's loader.

#include <string>
#include <vector>

#include "settings.h"

namespace suite {

// The file's bytes, or false with a message naming what the format cannot
// hold: a text over 32767 bytes, more than 101 languages or components, a
// default language outside the offered ones, or a name list whose length is
// not the number of languages.
bool WriteSettings(const SetupSettings& settings, std::vector<unsigned char>& bytes, std::string& error);

}  // namespace suite
