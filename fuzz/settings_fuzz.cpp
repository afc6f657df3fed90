// ParseSettings on arbitrary files: whatever it loads and the writer can
// write must load back to the same settings, and write the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "setup/extension_record_table.h"
#include "setup/settings.h"
#include "tools/settings_writer.h"

// Takes the input through parse, write, parse and write again, then compares the two written forms
// and the two parsed settings. The input bytes are not compared with the written ones. Input that
// does not load ends the run early with 0, as does a refusal by the writer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    SetupSettings settings;
    if (ParseSettings(data, size, settings) != SettingsResult::Loaded) return 0;

    std::vector<unsigned char> written;
    std::string error;
    // A refusal to write is an accepted outcome, but only when it comes with a message in error.
    if (!WriteSettings(settings, written, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    SetupSettings reread;
    FUZZ_CHECK(ParseSettings(written.data(), written.size(), reread) == SettingsResult::Loaded);
    std::vector<unsigned char> rewritten;
    FUZZ_CHECK(WriteSettings(reread, rewritten, error));
    FUZZ_CHECK(rewritten == written);
    // The loaded values themselves survive, not only their bytes.
    FUZZ_CHECK(reread.productName == settings.productName);
    FUZZ_CHECK(reread.installDirectory == settings.installDirectory);
    FUZZ_CHECK(reread.languages.size() == settings.languages.size());
    // The loop at the end indexes both component lists by the count of the first, so equal counts
    // must be established before it runs.
    FUZZ_CHECK(reread.components.size() == settings.components.size());
    FUZZ_CHECK(reread.defaultLanguage == settings.defaultLanguage);
    FUZZ_CHECK(reread.hasExtensionBlock == settings.hasExtensionBlock);
    // Each row holds a pointer to a member of productDetails, so a field added to the table is
    // compared here without a change to this loop.
    for (const ExtensionRecordRow& row : ExtensionRecordTable)
        FUZZ_CHECK(reread.productDetails.*row.member == settings.productDetails.*row.member);
    for (std::size_t i = 0; i < settings.components.size(); ++i) {
        FUZZ_CHECK(reread.components[i].name == settings.components[i].name);
        FUZZ_CHECK(reread.components[i].size == settings.components[i].size);
        FUZZ_CHECK(reread.components[i].overwriteMode == settings.components[i].overwriteMode);
    }
    return 0;
}
