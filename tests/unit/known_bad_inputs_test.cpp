// Every file in tests/data/bad names the error it must give:
// jc-corrupt-*.jc blocks decode to 0, pack-<error>-*.pack packs fail with
// that PackError on their first entry or when opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "jc_decoder.h"
#include "memory_file_port.h"
#include "pack_reader.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The error a pack gives when read as the installer reads it.
PackError PackOutcome(const std::vector<unsigned char>& bytes) {
    test::MemoryFilePort files;
    files.files["1"] = bytes;
    PackReader reader(files);
    if (!reader.OpenPack("1")) return reader.LastPackError();
    PackEntry entry;
    while (reader.NextEntry(entry)) {
        if (!reader.ExtractPackEntry("out")) return reader.LastPackError();
    }
    return reader.LastPackError();
}

TEST(KnownBadInputs, EachFailsWithTheErrorItsNameGives) {
    const std::map<std::string, PackError> errors = {
        {"crc", PackError::CrcMismatch}, {"memory", PackError::OutOfMemory}, {"corrupt", PackError::Corrupted}};
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(SUITE_BAD_INPUTS_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::vector<unsigned char> bytes = ReadFile(entry.path());
        std::string kind = name.substr(0, name.find('-'));
        std::string rest = name.substr(kind.size() + 1);
        std::string error = rest.substr(0, rest.find('-'));
        if (kind == "jc") {
            ASSERT_EQ(error, "corrupt") << name;
            JcHeader h;
            std::size_t capacity = ReadJcHeader(bytes.data(), bytes.size(), h) ? h.decodedSize : 16;
            std::vector<unsigned char> out(capacity);
            EXPECT_EQ(UnpackJcBlock(bytes.data(), bytes.size(), out.data(), out.size()), 0u) << name;
        } else {
            ASSERT_EQ(kind, "pack") << name;
            ASSERT_EQ(errors.count(error), 1u) << name;
            EXPECT_EQ(PackOutcome(bytes), errors.at(error)) << name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace suite
