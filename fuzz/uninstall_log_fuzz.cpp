// ParseUninstallLog on arbitrary bytes: the values it reads hold no line end,
// list lines are trimmed and never empty, and writing what was read (with
// line 2 as it stood) reads back to the same log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/uninstall_log.h"
#include "fuzz/fuzz_check.h"

namespace {

// Written out here rather than taken from the log's own rules, so that a
// fault in those cannot hide one in the reader.
bool HoldsLineEnd(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    UninstallLog log = ParseUninstallLog(bytes, true);

    // Line 2 before its "%1" were replaced.
    LogLineReader reader(bytes);
    reader.NextLine();
    const std::string rawConfirm = reader.NextLine();
    FUZZ_CHECK(log.confirmText == ReplaceAll(rawConfirm, ProductNamePlaceholder, log.productName));
    log.confirmText = rawConfirm;

    for (const std::string* value : {&log.productName, &log.confirmText, &log.closeText, &log.folderQuestion,
                                     &log.uninstallProgram, &log.uninstallParameters, &log.askFoldersText,
                                     &log.yesText, &log.noText}) {
        FUZZ_CHECK(!HoldsLineEnd(*value));
    }
    for (const auto* list : {&log.files, &log.folders}) {
        for (const std::string& line : *list) {
            FUZZ_CHECK(!line.empty() && line == TrimSpaces(line) && !HoldsLineEnd(line));
        }
    }

    const std::string written = FormatUninstallLog(log);
    UninstallLog reread = ParseUninstallLog(written, true);
    FUZZ_CHECK(reread.confirmText == ReplaceAll(log.confirmText, ProductNamePlaceholder, log.productName));
    reread.confirmText = log.confirmText;
    FUZZ_CHECK(FormatUninstallLog(reread) == written);
    FUZZ_CHECK(reread.files == log.files && reread.folders == log.folders);
    FUZZ_CHECK(ParseUninstallLog(written, false).files.empty());
    return 0;
}
