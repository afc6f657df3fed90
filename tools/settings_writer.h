#pragma once
// Writes a "Settings" file: the exact inverse of the installer's loader.

#include <string>
#include <vector>

#include "common/file_port.h"
#include "setup/settings.h"

namespace suite {

// The file's bytes, or false with a message naming what the format cannot
// hold: a text over 32767 bytes, more than 101 languages or components, a
// default language outside the offered ones, or a name list whose length is
// not the number of languages, or an extension value that the registration
// cannot take (ExtensionValueFault).
// With hasPackIntegrity, the integrity record follows the last item; with
// hasExtensionBlock, the extension block follows that, holding the values
// of productDetails that are not empty.
bool WriteSettings(const SetupSettings& settings, std::vector<unsigned char>& bytes, std::string& error);

// The length and CRC-32 of the pack file at path, as the integrity record
// keeps them; false when it cannot be read.
bool MeasurePack(FilePort& files, const std::string& path, std::int32_t number, PackIntegrity& pack);

// Fills the integrity record from the packs "1", "2", ... of the components
// in setupFolder (a path ending in a separator); a component without a pack
// file gets no entry. Call it after the packs are written, before
// WriteSettings.
void RecordPackIntegrity(SetupSettings& settings, FilePort& files, const std::string& setupFolder);

}  // namespace suite
