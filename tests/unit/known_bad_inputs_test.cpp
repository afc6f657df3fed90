// Every file in tests/data/bad is in the table below with the error it must
// give. jc-corrupt-*.jc blocks fail with the JC decoder's reason;
// pack-<error>-*.pack packs fail with that PackError on their first entry or
// when opened, and with the decoder's reason where the decoder found it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "container/jc_decoder.h"
#include "container/pack_reader.h"
#include "tests/unit/fake_file_system.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened comes back as an empty vector with no error of its own, so the
// caller then sees the outcome of zero bytes.
std::vector<unsigned char> ReadFile(const fs::path& path) {
    // Binary mode matters on Windows, where text mode would turn CR LF into LF and so change the
    // bytes under test.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Filled by position in PackOutcome, pack error first, so the order of the two members must stay.
struct Outcome {
    PackError pack = PackError::None;
    JcError jc = JcError::None;
};

// What a pack gives when read as the installer reads it.
Outcome PackOutcome(const std::vector<unsigned char>& bytes) {
    test::FakeFileSystem files;
    files.AddFile("1", std::string(bytes.begin(), bytes.end()));
    PackReader reader(files);
    // A pack that does not open has no entries to walk, and the reader already holds the reason.
    if (!reader.OpenPack("1")) return {reader.LastPackError(), reader.LastJcError()};
    PackEntry entry;
    // The loop does not tell the end of the pack from a failure in NextEntry: both fall through to
    // the return, which asks the reader for its last errors.
    while (reader.NextEntry(entry)) {
        // Stops at the first failed extraction, so the errors returned are that entry's and not
        // those of a later one.
        if (!reader.ExtractPackEntry("out")) break;
    }
    return {reader.LastPackError(), reader.LastJcError()};
}

// The reason a block gives in a buffer of the size its header promises.
JcError BlockOutcome(const std::vector<unsigned char>& bytes) {
    JcHeader h;
    // A header that does not parse promises no size. A 16-byte buffer stands in, so that the
    // decoder still runs and names the reason itself.
    std::size_t capacity = ReadJcHeader(bytes.data(), bytes.size(), h) == JcError::None ? h.decodedSize : 16;
    std::vector<unsigned char> out(capacity);
    return UnpackJcBlock(bytes.data(), bytes.size(), out.data(), out.size()).error;
}

// Holds folder and table to each other in both directions, so a new bad input needs a name in the
// pattern and a row in the table together.
TEST(KnownBadInputs, EachFailsWithTheReasonTheTableGives) {
    struct Expected {
        PackError pack;   // None for a JC block
        JcError jc;
    };
    const std::map<std::string, Expected> table = {
        {"jc-corrupt-cut-short.jc", {PackError::None, JcError::StreamCutShort}},
        {"jc-corrupt-literal-before-mode.jc", {PackError::None, JcError::LiteralBeforeMode}},
        {"jc-corrupt-offset-before-start.jc", {PackError::None, JcError::OffsetBeforeStart}},
        {"jc-corrupt-short-stream.jc", {PackError::None, JcError::SizeMismatch}},
        {"jc-corrupt-wrong-checksum.jc", {PackError::None, JcError::ChecksumMismatch}},
        {"jc-corrupt-wrong-magic.jc", {PackError::None, JcError::WrongMagic}},
        {"pack-corrupt-block-magic.pack", {PackError::Corrupted, JcError::None}},
        {"pack-corrupt-cut-header.pack", {PackError::Corrupted, JcError::None}},
        {"pack-corrupt-jc-checksum.pack", {PackError::Corrupted, JcError::ChecksumMismatch}},
        {"pack-corrupt-jc-short.pack", {PackError::Corrupted, JcError::SizeMismatch}},
        {"pack-corrupt-no-magic.pack", {PackError::Corrupted, JcError::None}},
        {"pack-corrupt-size-field.pack", {PackError::Corrupted, JcError::None}},
        {"pack-crc-cut-payload.pack", {PackError::CrcMismatch, JcError::None}},
        {"pack-crc-flipped-byte.pack", {PackError::CrcMismatch, JcError::None}},
        {"pack-crc-packed-size-past-end.pack", {PackError::CrcMismatch, JcError::None}},
        {"pack-memory-unpacked-size-zero.pack", {PackError::OutOfMemory, JcError::None}},
    };
    // The error word of a pack's name.
    const std::map<std::string, PackError> named = {
        {"crc", PackError::CrcMismatch}, {"memory", PackError::OutOfMemory}, {"corrupt", PackError::Corrupted}};
    std::set<std::string> seen;
    for (const auto& file : fs::directory_iterator(SUITE_BAD_INPUTS_DIR)) {
        const std::string name = file.path().filename().string();
        // Fails the test on the first unknown file and leaves it, so later files go unchecked. It
        // also guards the at() below, which would throw for a missing name.
        ASSERT_EQ(table.count(name), 1u) << name << " is not in the table";
        const Expected& expected = table.at(name);
        const std::vector<unsigned char> bytes = ReadFile(file.path());
        const std::string kind = name.substr(0, name.find('-'));
        // For "pack-crc-flipped-byte.pack" the kind is "pack", the rest "crc-flipped-byte.pack"
        // and the error "crc". The substr would throw for a name without a dash, but the table
        // check above has let only its own names through, and they all have one.
        const std::string rest = name.substr(kind.size() + 1);
        const std::string error = rest.substr(0, rest.find('-'));
        if (kind == "jc") {
            ASSERT_EQ(error, "corrupt") << name;
            // A row expecting None would accept a block that decodes without error, which has no
            // place among bad inputs.
            ASSERT_NE(expected.jc, JcError::None) << name;
            EXPECT_EQ(BlockOutcome(bytes), expected.jc) << name;
        } else {
            ASSERT_EQ(kind, "pack") << name;
            ASSERT_EQ(named.count(error), 1u) << name;
            // Compares name with table before the reader runs, so "memory" beside anything but
            // OutOfMemory shows up as a mistake in the row, not in the reader.
            ASSERT_EQ(named.at(error), expected.pack) << name;
            const Outcome outcome = PackOutcome(bytes);
            EXPECT_EQ(outcome.pack, expected.pack) << name;
            EXPECT_EQ(outcome.jc, expected.jc) << name;
        }
        seen.insert(name);
    }
    // Each name in seen passed the table check, so seen is a subset of the table and equal sizes
    // mean equal sets.
    EXPECT_EQ(seen.size(), table.size()) << "a file of the table is missing";
}

}  // namespace
}  // namespace suite
