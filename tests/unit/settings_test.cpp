/*
 * Checks that the settings parser and the settings writer agree on one byte layout, and where each
 * of them refuses. Valid files come from SampleSettings through Write; files the writer would not
 * make are put together byte by byte with ByteBuilder, and both kinds go through Parse. The layout
 * is a fixed run of items, then an optional integrity record, then an optional extension block.
 * The two parts fail differently: items cut short are filled up and still load, while a record or
 * block cut after its marker makes the whole file OutOfLimits. Tests of the tail therefore append
 * to the bytes of a complete set of items.
 */
#include "setup/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/extension_record_table.h"
#include "setup/language_text_table.h"
#include "tools/settings_writer.h"

namespace suite {
namespace {

// Raw bytes, for files the writer would refuse to make.
struct ByteBuilder {
    // Methods append here and return the builder itself, so calls can be chained on a temporary.
    // Copy the bytes out, or use them within the same statement: a reference kept to a temporary's
    // bytes would dangle.
    std::vector<unsigned char> bytes;
    // Low byte first, and only the low 16 bits are kept: -1 becomes FF FF and -3 becomes FD FF.
    // That is how the tests write negative lengths, counts and indexes.
    ByteBuilder& Word(int value) {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
        return *this;
    }
    // The length word counts bytes and no terminator follows, so "C:" becomes 02 00 43 3A. The
    // size is not checked: from 65536 bytes on, the word would hold only its low 16 bits.
    ByteBuilder& Text(const std::string& text) {
        Word(static_cast<int>(text.size()));
        return Raw(text);
    }
    // The low word goes first. 70000, which is 0x11170, becomes 70 11 01 00.
    ByteBuilder& Long(std::uint32_t value) {
        return Word(static_cast<int>(value & 0xFFFF)).Word(static_cast<int>(value >> 16));
    }
    ByteBuilder& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // One tagged record of the extension block.
    ByteBuilder& Record(int tag, const std::string& value) {
        // Six bytes come before the value: two for the tag and four for the length. Record(1,
        // "2.5") is thus 9 bytes, a figure the cases about a block's end depend on.
        return Word(tag).Long(static_cast<std::uint32_t>(value.size())).Raw(value);
    }
    // The extension block's marker, version and byte count before records.
    ByteBuilder& Extension(const std::string& records, int version = ExtensionBlockVersion) {
        // The four-byte number is the size of the records in bytes, not how many there are. It is
        // taken from the given string, so a block with a false count has to be put together by
        // hand.
        return Text(ExtensionBlockMarker).Word(version).Long(static_cast<std::uint32_t>(records.size())).Raw(records);
    }
    // Items 1 to 14 with empty texts.
    ByteBuilder& Header(int lastLanguage, int defaultLanguage) {
        // Three words, two texts and the product name's place among them are fixed by the order of
        // reading; six more texts and the two language indexes follow. The first index is that of
        // the last language, so Header(2, 1) announces three languages and makes the middle one
        // the default.
        Word(1).Text("").Text("Product").Word(1).Word(0).Word(1);
        for (int i = 0; i < 6; ++i) Text("");
        return Word(lastLanguage).Word(defaultLanguage);
    }
};

SetupSettings SampleSettings(int languageCount) {
    SetupSettings s;
    s.createUninstaller = 1;
    s.installDirectory = "%ProgramFiles%\\Demo\\";
    s.productName = "Demo Product";
    s.programGroupDefault = 1;
    s.quickLaunchDefault = 1;
    s.afterInstallProgram = "%Install%\\readme.txt";
    s.uninstallProgram = "%Install%\\cleanup.exe";
    s.uninstallParameters = "/quiet";
    s.finalProgram = "%Install%\\demo.exe";
    s.finalParameters = "-first %'%run%'%";
    // The last language is the default, so languageCount must be at least 1; 0 would give the
    // index -1. lastLanguage is not set here, and the round trip checks that it comes back as the
    // number of languages less one.
    s.defaultLanguage = languageCount - 1;
    for (int l = 0; l < languageCount; ++l) {
        LanguageTexts& texts = s.languages.emplace_back();
        int i = 0;
        // Each text names its language and its row, such as L1T4, so two texts stored in each
        // other's place are noticed. The introText is then replaced by one with a line break.
        for (const LanguageTextRow& row : LanguageTextTable) texts.*row.member = "L" + std::to_string(l) + "T" + std::to_string(i++);
        texts.introText = "{\\rtf1 Welcome\r\nline two}";
    }
    // Each entry needs exactly one name per language, as the writer refuses any other number. The
    // names end in the language's index: Program0, Program1.
    auto names = [&](const std::string& base) {
        std::vector<std::string> result;
        for (int l = 0; l < languageCount; ++l) result.push_back(base + std::to_string(l));
        return result;
    };
    s.components.push_back({names("Program"), "%Install%\\", 1, 0, 123456, 2, "", ""});
    // The negative size is on purpose: it shows that the sign survives being written and read.
    s.components.push_back({names("Extras"), "%Install%\\extras\\", 0, 1, -5, 0, "%Temp%\\setup.exe", "/s"});
    s.programGroupShortcuts.push_back({names("Demo"), "%install%\\demo.exe", "", 1});
    s.desktopShortcuts.push_back({names("Demo"), "%install%\\demo.exe", "%install%\\icons.dll", 3});
    s.quickLaunchShortcuts.push_back({names("Quick"), "%install%\\demo.exe", "", 2});
    return s;
}

std::vector<unsigned char> Write(const SetupSettings& s) {
    std::vector<unsigned char> bytes;
    std::string error;
    // A function that returns a value cannot use ASSERT_TRUE, so after a refusal the test goes on
    // with whatever bytes there are and the writer's error is in the message.
    EXPECT_TRUE(WriteSettings(s, bytes, error)) << error;
    return bytes;
}

SettingsResult Parse(const std::vector<unsigned char>& bytes, SetupSettings& settings) {
    return ParseSettings(bytes.data(), bytes.size(), settings);
}

TEST(Settings, RoundTripKeepsEveryField) {
    for (int languages : {1, 2, 101}) {
        const SetupSettings original = SampleSettings(languages);
        const std::vector<unsigned char> bytes = Write(original);
        SetupSettings loaded;
        ASSERT_EQ(Parse(bytes, loaded), SettingsResult::Loaded);
        // Writing the loaded settings again compares all the written fields at once, without
        // comparing the structs. The checks below look at single values, since reader and writer
        // could agree on the bytes and still put a value in the wrong field.
        EXPECT_EQ(Write(loaded), bytes) << languages << " languages";
        EXPECT_EQ(loaded.lastLanguage, languages - 1);
        EXPECT_EQ(loaded.languages.back().introText, "{\\rtf1 Welcome\r\nline two}") << "CR LF kept";
        EXPECT_EQ(loaded.components[1].size, -5);
        EXPECT_EQ(loaded.components[1].runProgram, "%Temp%\\setup.exe");
        EXPECT_EQ(loaded.desktopShortcuts[0].iconNumber, 3);
        EXPECT_EQ(loaded.quickLaunchShortcuts[0].name.size(), static_cast<std::size_t>(languages));
    }
}

TEST(Settings, OneLanguageHoldsThirtyTextsAndOneNamePerEntry) {
    ByteBuilder file;
    file.Header(0, 0);
    for (int i = 0; i < LanguageTextCount; ++i) file.Text("t" + std::to_string(i));
    // One component by hand: the count, its single name, the folder, two words, the size as a low
    // and a high word (0 here), the overwrite mode 3 and two texts.
    file.Word(1).Text("Main").Text("%Install%\\").Word(1).Word(1).Word(0).Word(0).Word(3).Text("").Text("");
    // One program group shortcut: count, name, target, an empty text and the icon number. The two
    // zeros after it are the counts of the desktop and quick launch lists.
    file.Word(1).Text("Link").Text("a.exe").Text("").Word(1).Word(0).Word(0);
    file.Word(0x7777);  // beyond item 23: never read
    SetupSettings s;
    ASSERT_EQ(Parse(file.bytes, s), SettingsResult::Loaded);
    EXPECT_EQ(s.languages[0].languageName, "t0");
    EXPECT_EQ(s.languages[0].noText, "t29");
    ASSERT_EQ(s.components.size(), 1u);
    EXPECT_EQ(s.components[0].name, std::vector<std::string>{"Main"});
    EXPECT_EQ(s.components[0].overwriteMode, 3);
    ASSERT_EQ(s.programGroupShortcuts.size(), 1u);
    EXPECT_EQ(s.programGroupShortcuts[0].target, "a.exe");
    EXPECT_TRUE(s.desktopShortcuts.empty());
    EXPECT_TRUE(s.quickLaunchShortcuts.empty());
}

TEST(Settings, SizesAreSigned) {
    SetupSettings original = SampleSettings(1);
    // The size is stored as two words, 0x0000 and 0x8000, and the sign lies in the high one. A
    // reader must join both before it takes the value as signed.
    original.components[0].size = INT32_MIN;  // 0x80000000 in the file
    SetupSettings loaded;
    ASSERT_EQ(Parse(Write(original), loaded), SettingsResult::Loaded);
    EXPECT_EQ(loaded.components[0].size, INT32_MIN);
}

TEST(Settings, FileEndingAfterTheLanguageIndexesGivesEmptyTexts) {
    ByteBuilder file;
    file.Header(2, 1);
    SetupSettings s;
    ASSERT_EQ(Parse(file.bytes, s), SettingsResult::Loaded);
    // A last index of 2 means languages 0 to 2. All three must exist although the file holds none
    // of their texts, because the default index 1 has to point at one of them.
    ASSERT_EQ(s.languages.size(), 3u);
    for (const LanguageTexts& language : s.languages) {
        for (const LanguageTextRow& row : LanguageTextTable) EXPECT_EQ(language.*row.member, "");
    }
    EXPECT_TRUE(s.components.empty());
    EXPECT_TRUE(s.programGroupShortcuts.empty());
    EXPECT_EQ(s.productName, "Product");
    EXPECT_EQ(s.defaultLanguage, 1);
}

TEST(Settings, ShortFileReadsMissingBytesAsZeroAndSpaces) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::int32_t createUninstaller;
        std::string installDirectory;
        std::string productName;
    };
    // In the third case the length word says 4 but two bytes are left, so two spaces are added. In
    // the last, the length's high byte is missing and reads as 0, which gives 3 and so three
    // spaces.
    const Case cases[] = {
        {{}, 0, "", ""},
        {{0x05}, 5, "", ""},                                     // half a word: the high byte reads 0
        {{0x01, 0x00, 0x04, 0x00, 'C', ':'}, 1, "C:  ", ""},     // text cut short: spaces fill it
        {{0x01, 0x00, 0x00, 0x00, 0x03}, 1, "", "   "},          // length byte only
    };
    for (const Case& c : cases) {
        SetupSettings s;
        // An empty vector may return a null pointer from data(), so the parser has to accept null
        // together with a size of 0.
        ASSERT_EQ(ParseSettings(c.bytes.data(), c.bytes.size(), s), SettingsResult::Loaded);
        EXPECT_EQ(s.createUninstaller, c.createUninstaller);
        EXPECT_EQ(s.installDirectory, c.installDirectory);
        EXPECT_EQ(s.productName, c.productName);
        EXPECT_EQ(s.languages.size(), 1u);
        EXPECT_TRUE(s.components.empty());
    }
}

// Texts are zero-terminated where they are used: the first zero byte ends
// one, and the bytes after it are still read past.
TEST(Settings, AZeroByteEndsATextAndTheNextItemFollowsItsStatedLength) {
    // The explicit 12 is needed, since a string made from the literal alone would end at the zero
    // byte. The stated length also moves the reader 12 bytes on, and so the word 7 is found as the
    // next item.
    const std::string withZero("Demo\0\r\nLine 2", 12);
    std::vector<unsigned char> bytes = ByteBuilder().Word(1).Text(std::string("C:\\A\0B", 6)).Text(withZero).Word(7).bytes;
    SetupSettings s;
    ASSERT_EQ(Parse(bytes, s), SettingsResult::Loaded);
    EXPECT_EQ(s.installDirectory, "C:\\A");
    EXPECT_EQ(s.productName, "Demo");
    EXPECT_EQ(s.programGroupDefault, 7);
    const std::vector<unsigned char> leading = ByteBuilder().Word(1).Text("").Text(std::string("\0abc", 4)).bytes;
    ASSERT_EQ(Parse(leading, s), SettingsResult::Loaded);
    // The same settings object was filled by the parse above, so an empty name also shows that the
    // old "Demo" is overwritten.
    EXPECT_EQ(s.productName, "");
}

TEST(Settings, TruncatedAnywhereStillLoads) {
    const std::vector<unsigned char> whole = Write(SampleSettings(2));
    // No cut can break a limit here. Missing bytes read as zero, so a cut length, count or index
    // can only be smaller, and the default index, stored after the last index, drops to 0 first.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SetupSettings s;
        ASSERT_EQ(ParseSettings(whole.data(), size, s), SettingsResult::Loaded) << size;
    }
}

TEST(Settings, CountsBelowOneGiveEmptyLists) {
    ByteBuilder file;
    file.Header(0, 0);
    for (int i = 0; i < LanguageTextCount; ++i) file.Text("");
    // These are the four list counts in file order. Taken as unsigned, -3 would ask for 65533
    // components; -32768 is the lowest value a word can hold.
    file.Word(-3).Word(0).Word(-1).Word(-32768);
    SetupSettings s;
    ASSERT_EQ(Parse(file.bytes, s), SettingsResult::Loaded);
    EXPECT_TRUE(s.components.empty());
    EXPECT_TRUE(s.programGroupShortcuts.empty());
    EXPECT_TRUE(s.desktopShortcuts.empty());
    EXPECT_TRUE(s.quickLaunchShortcuts.empty());
}

TEST(Settings, ValuesOutsideTheFormatsLimitsAreRejected) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    ByteBuilder negativeText;
    // The first word is createUninstaller, so the -1 is the length of the install directory. A
    // negative length is refused, unlike a negative list count, which gives an empty list.
    negativeText.Word(1).Word(-1);
    ByteBuilder negativeLater;
    // "English" is the first language text, and 0x8000, which is -32768 as a signed word, is the
    // length of the second. The limit thus holds deep inside the file too.
    negativeLater.Header(0, 0).Text("English").Word(0x8000);
    ByteBuilder tooManyComponents;
    tooManyComponents.Header(0, 0);
    for (int i = 0; i < LanguageTextCount; ++i) tooManyComponents.Text("");
    // No entries follow, and none are needed: the count alone puts the file out of limits.
    tooManyComponents.Word(MaxComponents + 1);
    const Case cases[] = {
        {"negative text length", negativeText.bytes},
        {"negative length inside the language texts", negativeLater.bytes},
        {"lastLanguage 101", ByteBuilder().Header(101, 0).bytes},
        {"lastLanguage -1", ByteBuilder().Header(-1, 0).bytes},
        {"defaultLanguage past lastLanguage", ByteBuilder().Header(2, 3).bytes},
        {"negative defaultLanguage", ByteBuilder().Header(2, -1).bytes},
        {"102 components", tooManyComponents.bytes},
    };
    for (const Case& c : cases) {
        SetupSettings s;
        EXPECT_EQ(Parse(c.bytes, s), SettingsResult::OutOfLimits) << c.what;
    }
    SetupSettings s;
    // Both limits are inclusive: index 100 makes 101 languages, and the default may be the last
    // one.
    EXPECT_EQ(Parse(ByteBuilder().Header(100, 100).bytes, s), SettingsResult::Loaded) << "the largest valid table";
}

// The file of s: the bytes of before, which stay as they were, and more.
std::vector<unsigned char> WriteFollowing(const std::vector<unsigned char>& before, const SetupSettings& s) {
    const std::vector<unsigned char> bytes = Write(s);
    EXPECT_GT(bytes.size(), before.size());
    // The size is compared again before std::equal, because EXPECT_GT does not stop the function
    // and a shorter file would be read past its end.
    EXPECT_TRUE(bytes.size() >= before.size() && std::equal(before.begin(), before.end(), bytes.begin()))
        << "what was written before stays as it was";
    return bytes;
}

// The file cut at every length from `from` on is a damaged file.
void ExpectDamagedWhenCut(const std::vector<unsigned char>& bytes, std::size_t from) {
    // The uncut file is not tried, and a start at or past the end checks nothing. The start must
    // lie after the marker, since a file cut inside a marker has no record there and loads.
    for (std::size_t cut = from; cut < bytes.size(); ++cut) {
        const std::vector<unsigned char> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        SetupSettings loaded;
        EXPECT_EQ(Parse(shorter, loaded), SettingsResult::OutOfLimits) << cut;
    }
}

// The record after the last item: written and read back, ignored by a
// reader that stops at the last item, and a damaged file when cut short.
TEST(Settings, ThePackIntegrityRecordFollowsTheLastItem) {
    SetupSettings s = SampleSettings(2);
    const std::vector<unsigned char> without = Write(s);
    s.hasPackIntegrity = true;
    // The first length needs more than 32 bits; kept in four bytes it would come back as
    // 0x23456789.
    s.packIntegrity = {PackIntegrity{1, 0x123456789ull, 0xCBF43926u}, PackIntegrity{2, 7, 0}};
    const std::vector<unsigned char> with = WriteFollowing(without, s);

    SetupSettings loaded;
    ASSERT_EQ(Parse(with, loaded), SettingsResult::Loaded);
    ASSERT_TRUE(loaded.hasPackIntegrity);
    ASSERT_EQ(loaded.packIntegrity.size(), 2u);
    EXPECT_EQ(loaded.packIntegrity[0].number, 1);
    EXPECT_EQ(loaded.packIntegrity[0].length, 0x123456789ull);
    EXPECT_EQ(loaded.packIntegrity[0].crc, 0xCBF43926u);
    EXPECT_EQ(loaded.packIntegrity[1].length, 7u);

    ASSERT_EQ(Parse(without, loaded), SettingsResult::Loaded);
    // loaded still holds the record from the parse before, so this also checks that a parse clears
    // the flag when the file has no record.
    EXPECT_FALSE(loaded.hasPackIntegrity);
    std::vector<unsigned char> other = without;
    for (unsigned char c : std::string("\x05\x00other bytes")) other.push_back(c);
    ASSERT_EQ(Parse(other, loaded), SettingsResult::Loaded);
    EXPECT_FALSE(loaded.hasPackIntegrity) << "anything else after the last item is no record";

    ExpectDamagedWhenCut(with, without.size() + 2 + 13);
}

// ---- The extension block --------------------------------------------------

std::string Bytes(const ByteBuilder& b) { return std::string(b.bytes.begin(), b.bytes.end()); }

// Order, repeated tags and unknown tags are kept as given, which lets the cases build blocks the
// writer would not.
std::string Records(const std::vector<std::pair<int, std::string>>& records) {
    ByteBuilder b;
    for (const auto& [tag, value] : records) b.Record(tag, value);
    return Bytes(b);
}

std::string Block(const std::string& records, int version = ExtensionBlockVersion) {
    return Bytes(ByteBuilder().Extension(records, version));
}

// The details as one line per table row, for comparing and for messages.
std::string Shown(const ProductDetails& details) {
    std::string shown;
    for (const ExtensionRecordRow& row : ExtensionRecordTable)
        shown += std::string(row.scriptKey) + "=" + details.*row.member + "\n";
    return shown;
}

ProductDetails Details(const std::vector<std::string>& values) {
    ProductDetails details;
    // Values go by position in the table, and those left out stay empty. There must be no more
    // values than rows, as the index is not checked. In these tests position 0 belongs to tag 1,
    // so {"", "Pub"} is a lone record with tag 2.
    for (std::size_t i = 0; i < values.size(); ++i) details.*ExtensionRecordTable[i].member = values[i];
    return details;
}

SetupSettings WithEveryDetail(SetupSettings s) {
    s.hasExtensionBlock = true;
    s.productDetails = Details({"2.5.1", "Example Works", "https://example.org/", "https://example.org/help",
                                "%Install%\\viewer.exe,0", "Shows sample files."});
    return s;
}

// Each block after the last item, and after the integrity record: read by
// its tags, a later installer's tags passed over, every length held to what
// the block and the file hold; a damaged block is a damaged file.
TEST(SettingsExtension, ABlockIsReadByItsTagsAndADamagedOneIsOutOfLimits) {
    struct Case {
        const char* what;
        std::string block;
        SettingsResult result;
        // This and the details are compared only when the result is Loaded; in the rows of damaged
        // blocks they have no effect.
        bool hasBlock;
        ProductDetails details;
    };
    // The marker with its length word, for cases that go on with a broken header or stop right
    // there.
    const std::string marker = Bytes(ByteBuilder().Text(ExtensionBlockMarker));
    const SettingsResult ok = SettingsResult::Loaded;
    const SettingsResult damaged = SettingsResult::OutOfLimits;
    // Where a record runs past its block, the block states 8 bytes while Record(1, "2.5") takes 2
    // + 4 + 3 = 9. The missing byte is in the file, so only a check against the block's own end
    // finds it. A block of another version is skipped, yet its count must still fit the file: 50
    // bytes stated and none present is damaged.
    const Case cases[] = {
        {"an empty block", Block(""), ok, true, {}},
        {"every record, and a later installer's between them",
         Block(Records({{1, "2.5"}, {2, "Example Works"}, {999, "later"}, {3, "https://example.org/"},
                        {4, "https://example.org/help"}, {5, "%Install%\\app.exe,0"}, {0, ""}, {6, "A viewer."}})),
         ok, true,
         Details({"2.5", "Example Works", "https://example.org/", "https://example.org/help", "%Install%\\app.exe,0",
                  "A viewer."})},
        {"records in any order", Block(Records({{6, "c"}, {1, "v"}})), ok, true, Details({"v", "", "", "", "", "c"})},
        {"a zero byte ends a value", Block(Records({{2, std::string("Pub\0lisher", 10)}})), ok, true,
         Details({"", "Pub"})},
        {"the longest value", Block(Records({{1, std::string(64, '9')}})), ok, true, Details({std::string(64, '9')})},
        {"a value past its longest", Block(Records({{1, std::string(65, '9')}})), damaged, true, {}},
        {"a later installer's record of any length", Block(Records({{7, std::string(70000, 'x')}})), ok, true, {}},
        {"a known record twice", Block(Records({{1, "1"}, {1, "2"}})), damaged, true, {}},
        {"a record past the block's end, though the file goes on",
         Bytes(ByteBuilder().Text(ExtensionBlockMarker).Word(1).Long(8).Record(1, "2.5")), damaged, true, {}},
        {"a record's header cut by the block's end", Block(std::string("\x01\x00\x03", 3)), damaged, true, {}},
        {"a record's length of minus one", Block(Bytes(ByteBuilder().Word(1).Long(0xFFFFFFFFu).Raw("2.5"))), damaged,
         true, {}},
        {"the records' count past the file's end",
         marker + Bytes(ByteBuilder().Word(1).Long(100)) + Records({{1, "2.5"}}),
         damaged, false, {}},
        {"the records' count of minus one", marker + Bytes(ByteBuilder().Word(1).Long(0xFFFFFFFFu)), damaged, false,
         {}},
        {"cut after its marker", marker, damaged, false, {}},
        {"cut inside its header", marker + Bytes(ByteBuilder().Word(1).Word(0)), damaged, false, {}},
        {"another version: left unread", Block(Records({{1, "2.5"}}), 2), ok, false, {}},
        {"another version still ends by its count", marker + Bytes(ByteBuilder().Word(2).Long(50)), damaged, false, {}},
        {"the block cut inside its marker: no block", marker.substr(0, marker.size() - 1), ok, false, {}},
        {"another text after the last record", Bytes(ByteBuilder().Text("SettingsExtension").Word(1).Long(0)), ok,
         false, {}},
    };
    SetupSettings plain = SampleSettings(2);
    SetupSettings checked = plain;
    checked.hasPackIntegrity = true;
    checked.packIntegrity = {PackIntegrity{1, 77, 0x1234}};
    // A block may follow the last item directly or come after the integrity record, so every case
    // runs in both places.
    for (const SetupSettings& base : {plain, checked}) {
        const std::vector<unsigned char> items = Write(base);
        for (const Case& c : cases) {
            std::vector<unsigned char> bytes = items;
            bytes.insert(bytes.end(), c.block.begin(), c.block.end());
            SetupSettings loaded;
            const std::string what =
                std::string(c.what) + (base.hasPackIntegrity ? ", after the integrity record" : "");
            ASSERT_EQ(Parse(bytes, loaded), c.result) << what;
            if (c.result != SettingsResult::Loaded) continue;
            EXPECT_EQ(loaded.hasExtensionBlock, c.hasBlock) << what;
            EXPECT_EQ(Shown(loaded.productDetails), Shown(c.details)) << what;
            EXPECT_EQ(loaded.hasPackIntegrity, base.hasPackIntegrity) << what;
            EXPECT_EQ(loaded.packIntegrity.size(), base.packIntegrity.size()) << what;
            // A value from the items before the tail, to show that reading the block leaves them
            // alone.
            EXPECT_EQ(loaded.components[1].runProgram, base.components[1].runProgram) << what;
        }
    }
}

TEST(SettingsExtension, WrittenAfterTheIntegrityRecordAndReadBackByteForByte) {
    SetupSettings s = SampleSettings(2);
    s.hasPackIntegrity = true;
    s.packIntegrity = {PackIntegrity{1, 5, 6}, PackIntegrity{2, 7, 8}};
    const std::vector<unsigned char> before = Write(s);
    s = WithEveryDetail(s);
    const std::vector<unsigned char> with = WriteFollowing(before, s);

    SetupSettings loaded;
    ASSERT_EQ(Parse(with, loaded), SettingsResult::Loaded);
    EXPECT_TRUE(loaded.hasExtensionBlock);
    EXPECT_EQ(Shown(loaded.productDetails), Shown(s.productDetails));
    EXPECT_EQ(loaded.packIntegrity.size(), 2u);
    EXPECT_EQ(Write(loaded), with);

    // Only what is given is written: an empty value is no record.
    s.productDetails = Details({"", "Example Works"});
    const std::vector<unsigned char> one = Write(s);
    // Everything up to before.size() is the same items and integrity record, so only the tail is
    // compared: one record with tag 2, 6 + 13 = 19 bytes.
    EXPECT_EQ(std::vector<unsigned char>(one.begin() + static_cast<std::ptrdiff_t>(before.size()), one.end()),
              ByteBuilder().Extension(Records({{2, "Example Works"}})).bytes);

    // Cut anywhere after its marker, the block is a damaged file.
    ExpectDamagedWhenCut(with, before.size() + 2 + std::string(ExtensionBlockMarker).size());
}

// What the installer before the extension block did after the last item:
// one text, and only the integrity record's marker began a record, which
// was damaged unless its packs were all there; nothing after them was read.
// The packs it names, or -1 for a damaged file.
int EarlierReadingAfterTheLastItem(const std::vector<unsigned char>& bytes, std::size_t lastItemEnd) {
    SettingsReader reader(bytes.data() + lastItemEnd, bytes.size() - lastItemEnd);
    const std::string marker = PackIntegrityMarker;
    // Too few bytes for the length word and the marker mean no record, not a damaged one. The
    // check comes before the read because a short text would be filled up with spaces.
    if (reader.BytesLeft() < 2 + marker.size()) return 0;
    std::string text;
    if (!reader.ReadSettingsText(text) || text != marker) return 0;
    if (reader.BytesLeft() < 2) return -1;
    const int count = reader.Word();
    // The sign is tested first, so that a negative count is never turned into a huge unsigned
    // size. Bytes beyond the packs are not looked at, which is why a block there changes nothing.
    return count >= 0 && reader.BytesLeft() >= static_cast<std::size_t>(count) * PackIntegrityEntryBytes ? count : -1;
}

// The block follows all that reading looked at, so the packs it names lie
// where they lay before.
TEST(SettingsExtension, AnInstallerBeforeTheBlockReadsAFileWithItAsBefore) {
    for (bool integrity : {false, true}) {
        SetupSettings s = SampleSettings(1);
        // Measured before the integrity record is switched on, so this is the end of the items
        // alone. Taken later, it would already include the record.
        const std::size_t lastItemEnd = Write(s).size();
        s.hasPackIntegrity = integrity;
        if (integrity) s.packIntegrity = {PackIntegrity{1, 0x123456789ull, 0xCBF43926u}, PackIntegrity{2, 5, 6}};
        const std::vector<unsigned char> without = Write(s);
        const std::vector<unsigned char> with = WriteFollowing(without, WithEveryDetail(s));
        EXPECT_EQ(EarlierReadingAfterTheLastItem(without, lastItemEnd), integrity ? 2 : 0);
        // Without an integrity record the first text found is the block's own marker. It differs
        // from the one looked for, so the answer is 0 and not -1.
        EXPECT_EQ(EarlierReadingAfterTheLastItem(with, lastItemEnd), integrity ? 2 : 0);
    }
}

TEST(SettingsWriter, RefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(SetupSettings&);
    };
    // Each change is made to a fresh two-language sample, which Write accepts as it is. The
    // extension cases first add all details, as without the block their values would not be part
    // of the file. A text's length is a signed word, so 32768 is the first size that does not fit.
    const Case cases[] = {
        {"text of 32768 bytes", [](SetupSettings& s) { s.productName.assign(32768, 'x'); }},
        {"102 languages", [](SetupSettings& s) { s.languages.resize(102); }},
        {"no language", [](SetupSettings& s) { s.languages.clear(); }},
        {"default language missing", [](SetupSettings& s) { s.defaultLanguage = 5; }},
        {"102 components", [](SetupSettings& s) { s.components.resize(102, s.components[0]); }},
        {"name per language", [](SetupSettings& s) { s.components[0].name.pop_back(); }},
        {"CR in a log line", [](SetupSettings& s) { s.languages[0].confirmText = "a\rb"; }},
        {"LF in a log line", [](SetupSettings& s) { s.languages[1].noText = "a\nb"; }},
        {"a version past its longest",
         [](SetupSettings& s) { s = WithEveryDetail(s); s.productDetails.displayVersion.assign(65, '1'); }},
        {"CR in an extension value", [](SetupSettings& s) { s = WithEveryDetail(s); s.productDetails.comments = "a\rb"; }},
        {"LF in an extension value", [](SetupSettings& s) { s = WithEveryDetail(s); s.productDetails.publisher = "a\nb"; }},
    };
    for (const Case& c : cases) {
        SetupSettings s = SampleSettings(2);
        c.change(s);
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(WriteSettings(s, bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The other side of the limit: 32767 bytes are written and read back whole.
    SetupSettings longest = SampleSettings(1);
    longest.productName.assign(32767, 'x');
    SetupSettings loaded;
    ASSERT_EQ(Parse(Write(longest), loaded), SettingsResult::Loaded);
    EXPECT_EQ(loaded.productName.size(), 32767u);
}

}  // namespace
}  // namespace suite
