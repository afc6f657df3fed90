// Writes the fuzz targets' seed inputs and the known-bad inputs of the unit
// tests: fuzz_make_seeds FUZZ_CORPUS_DIR BAD_INPUTS_DIR. Their output is
// committed; run it again only to change them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "container/crc32.h"
#include "setup/language_text_table.h"
#include "setup/settings.h"
#include "tests/unit/jc_stream_builder.h"
#include "tests/unit/pack_builder.h"
#include "tools/settings_writer.h"

namespace fs = std::filesystem;
using suite::test::JcStreamBuilder;
using suite::test::PackBuilder;
using Bytes = std::vector<unsigned char>;

namespace {

// Creates the missing folders first. Binary mode matters: text mode on Windows would turn each \n
// of a seed into \r\n.
void Save(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One valid stream of every code kind.
JcStreamBuilder EveryCode() {
    JcStreamBuilder b;
    // The order counts: a literal mode comes before the first literal, and a match may reach back
    // only over bytes already produced. ShortMatch(6, 3) follows 12 literals and copies "cod".
    b.LiteralMode8().Literals("every code: ").ShortMatch(6, 3).Literal('!').ZeroByte().NearByte(5);
    b.LongMatch(10, 8).RepeatMatch(4).SetOffsetWidth(4).LongMatch(20, 9).SetOffsetWidth(12, 5);
    b.LiteralMode7(0x20).Literals("seven bit text").SetOffsetWidth(40, 6).LongMatch(17, 6);
    Bytes raw(256);
    // 113 is odd, so the 256 products differ modulo 256 and each byte value occurs once: 0, 113,
    // 226, 83 and so on.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 113);
    // Offset 300 is valid only because the 256 raw bytes have taken the output past 300 bytes.
    b.LiteralBlocks(raw).LiteralMode8().LongMatch(300, 12).End();
    return b;
}

// Builds a valid stream from a seeded generator. The count is of turns, not of codes written: a
// turn that draws a match while there is no output yet, or a repeat whose offset reaches too far
// back, adds nothing.
JcStreamBuilder RandomCodes(unsigned seed, int codes) {
    std::mt19937 rng(seed);
    JcStreamBuilder b;
    b.LiteralMode8();
    for (int i = 0; i < codes; ++i) {
        std::uint32_t have = static_cast<std::uint32_t>(b.Expected().size());
        switch (rng() % 6) {
        case 0:
        case 1:
            b.LiteralCode(rng() % (1u << b.LiteralWidth()));
            break;
        case 2:
            // Offsets run from 1 to 127 or to the output's size, whichever is less, and lengths
            // from 2 to 5, the same ranges the stream fuzz target uses.
            if (have) b.ShortMatch(1 + rng() % std::min<std::uint32_t>(have, 127), 2 + rng() % 4);
            break;
        case 3:
            if (have) b.LongMatch(1 + rng() % have, 6 + rng() % 60);
            break;
        case 4:
            // A repeat takes its offset from an earlier code, so it is written only when that
            // offset still lies within the output.
            if (have >= b.LastOffset()) b.RepeatMatch(2 + rng() % 20);
            break;
        case 5:
            if (rng() % 3 == 0) b.SetOffsetWidth(rng() % 14);
            else if (have) b.NearByte(1 + rng() % std::min<std::uint32_t>(have, 14));
            break;
        }
    }
    b.End();
    return b;
}

// Works on its own copy of the pack and returns it extended, so the caller has to keep the result;
// the pack passed in stays as it was.
PackBuilder JcEntry(PackBuilder pack, const std::string& name, const JcStreamBuilder& jc) {
    Bytes block = jc.Block();
    std::uint32_t size = static_cast<std::uint32_t>(jc.Expected().size());
    // The decoded size goes into both the entry's fields and the block, and the two must agree for
    // the entry to be valid; pack-corrupt-size-field.pack below is the case where they differ.
    pack.Fields(name, 0x3A2B1C00, 0x20, size).Block(block, size);
    return pack;
}

// Fills settings whose parts agree with each other: names are given once per language, and
// lastLanguage is the highest index, not the count, so 3 languages give 2.
suite::SetupSettings SampleSettings(int languages, int components) {
    suite::SetupSettings s;
    s.createUninstaller = 1;
    s.installDirectory = "%ProgramFiles%\\Sample";
    s.productName = "Sample Product";
    s.afterInstallProgram = "%Install%\\readme.txt";
    s.lastLanguage = languages - 1;
    s.defaultLanguage = 0;
    for (int l = 0; l < languages; ++l) {
        suite::LanguageTexts& t = s.languages.emplace_back();
        int i = 0;
        // Walks the table's member pointers, so a row added to the table is filled without a
        // change here. Each text is distinct, such as "text 1.0" for the second language's first
        // row, so a swapped language or row shows.
        for (const suite::LanguageTextRow& row : suite::LanguageTextTable) t.*row.member = "text " + std::to_string(l) + "." + std::to_string(i++);
    }
    for (int c = 0; c < components; ++c) {
        suite::ComponentEntry& e = s.components.emplace_back();
        for (int l = 0; l < languages; ++l) e.name.push_back("component " + std::to_string(c));
        // Odd components go to the temporary folder, can be changed by the user and run a program;
        // even ones do none of this.
        e.destination = c % 2 ? "%Temp%\\" : "%Install%\\";
        e.selected = 1;
        e.changeable = c % 2;
        e.size = 1000 * (c + 1);
        e.overwriteMode = static_cast<std::int16_t>(c % 3);
        if (c % 2) e.runProgram = "%Temp%\\setup.exe";
    }
    suite::ShortcutEntry& sc = s.programGroupShortcuts.emplace_back();
    for (int l = 0; l < languages; ++l) sc.name.push_back("Sample");
    sc.target = "%Install%\\sample.exe";
    sc.iconFile = "%Install%\\sample.ico";
    // The reference points into the other list, so adding to this one leaves it valid while it is
    // copied.
    s.desktopShortcuts.push_back(sc);
    return s;
}

}  // namespace

// Writes the valid seeds into one folder per fuzz target and the damaged inputs into the second
// directory. Returns 2 on wrong usage and 1 when settings cannot be written; files saved before
// that point stay.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FUZZ_CORPUS_DIR BAD_INPUTS_DIR\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    const fs::path bad = argv[2];

    // ---- JC blocks ----
    const fs::path jc = corpus / "jc_decoder";
    Save(jc / "worked-block", Bytes{0x4A, 0x43, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0xD0, 0x20});
    JcStreamBuilder every = EveryCode();
    Save(jc / "every-code", every.Block());
    Save(jc / "every-code-no-checksum", every.Block(false));
    for (unsigned seed = 1; seed <= 4; ++seed) Save(jc / ("random-codes-" + std::to_string(seed)), RandomCodes(seed, 40 * seed).Block());
    {
        JcStreamBuilder b;
        // The match overlaps its own output: offset 1 and length 4 repeat the single 'a' into
        // "aaaaa", which comes out right only if the bytes are copied forward one at a time.
        b.LiteralMode8().Literal('a').ShortMatch(1, 4).End();
        Save(jc / "short-match", b.Block());
    }

    // ---- Known-bad JC blocks: each must give 0 ----
    {
        JcStreamBuilder b;
        b.LiteralMode8().Literals("abcdefg").End();
        // The size of 7 is true to the seven literals, so only the checksum, with one bit flipped,
        // can give the block away.
        Save(bad / "jc-corrupt-wrong-checksum.jc", b.Block(7, 0xDAC0C6CF ^ 1));
        // The header promises 8 bytes where the stream ends after 7.
        Save(bad / "jc-corrupt-short-stream.jc", b.Block(8, 0));
        Bytes cut = b.Block();
        cut.resize(cut.size() - 4);
        Save(bad / "jc-corrupt-cut-short.jc", cut);
        Bytes magic = b.Block();
        magic[0] = 'j';
        Save(bad / "jc-corrupt-wrong-magic.jc", magic);
    }
    {
        JcStreamBuilder b;
        // The literal is written as raw bits, a 1 and then the eight bits of 'a', with no mode
        // code before it, unlike the other streams here.
        b.Bit(1).Bits('a', 8).End();
        Save(bad / "jc-corrupt-literal-before-mode.jc", b.Block(1, 0));
    }
    {
        JcStreamBuilder b;
        // Offset 300 reaches back past the two bytes produced so far. The size of 7 matches 2 + 5,
        // so the offset is the only thing wrong.
        b.LiteralMode8().Literals("ab").LongMatch(300, 5).End();
        Save(bad / "jc-corrupt-offset-before-start.jc", b.Block(7, 0));
    }

    // ---- Packs ----
    const fs::path pk = corpus / "pack_reader";
    {
        PackBuilder p;
        p.StoredEntry("readme.txt", "Hello, pack.\r\n").StoredEntry("empty.dat", "");
        p = JcEntry(p, "sub\\every.bin", every);
        Save(pk / "mixed-crlf", p.Bytes());
    }
    {
        // The NUL is appended as a char because a string built from a literal would stop at it.
        // This pack mixes terminators: NUL after the magic, then \n and NUL after the entries'
        // fields.
        PackBuilder p(std::string("PackContainer") + '\0');
        p.Fields("lf.txt", 1, 2, 3, "\n").Block(Text("abc"), 3);
        p.Fields("nul.txt", 1, 2, 3, std::string(1, '\0')).Block(Text("xyz"), 3);
        p.Text("\r\n");
        Save(pk / "terminators", p.Bytes());
    }
    Save(pk / "magic-only", Text("PackContainer\n"));
    Save(pk / "random-codes", JcEntry(PackBuilder(), "r", RandomCodes(9, 200)).Bytes());

    // ---- Known-bad packs: named by the error they must give ----
    {
        PackBuilder p;
        p.StoredEntry("f", "stored content");
        // The payload comes last in the pack, so this changes content while the block's stored CRC
        // stays as it was.
        Bytes flipped = p.Bytes();
        flipped.back() ^= 1;
        Save(bad / "pack-crc-flipped-byte.pack", flipped);
        Bytes cut = p.Bytes();
        cut.resize(cut.size() - 2);
        Save(bad / "pack-crc-cut-payload.pack", cut);
        Bytes header = p.Bytes();
        // Drops the 14 bytes of "stored content" and 6 more, so the pack ends inside the block's
        // header. Both this and the next index depend on that text's length.
        header.resize(header.size() - 14 - 6);
        Save(bad / "pack-corrupt-cut-header.pack", header);
        Bytes magic = p.Bytes();
        magic[magic.size() - 14 - 16] = 'P';
        Save(bad / "pack-corrupt-block-magic.pack", magic);
    }
    Save(bad / "pack-corrupt-no-magic.pack", Text("PackContainer!\r\n"));
    {
        JcStreamBuilder b;
        b.LiteralMode8().Literals("abcdefg").End();
        PackBuilder p;
        // The pack's own sizes agree with the block, so the error has to come from unpacking the
        // JC data, hence "corrupt" and not "crc" in the name.
        p.Fields("f", 0, 0, 7).Block(b.Block(7, 0xDAC0C6CF ^ 1), 7);
        Save(bad / "pack-corrupt-jc-checksum.pack", p.Bytes());
        PackBuilder q;
        q.Fields("f", 0, 0, 8).Block(b.Block(8, 0), 8);
        Save(bad / "pack-corrupt-jc-short.pack", q.Bytes());
    }
    {
        PackBuilder p;
        // Three packed bytes are said to unpack to none.
        p.Fields("f", 0, 0, 0).Block(Text("abc"), 0);
        Save(bad / "pack-memory-unpacked-size-zero.pack", p.Bytes());
    }
    {
        PackBuilder p;
        // The packed size is far beyond the three bytes present, and so near the 32-bit limit that
        // adding 16 to it wraps to 0.
        p.Fields("f", 0, 0, 3).Block(Text("abc"), 0xFFFFFFF0, 3, 0);
        Save(bad / "pack-crc-packed-size-past-end.pack", p.Bytes());
    }
    {
        // The size field tells less than the block holds.
        PackBuilder p;
        p.Fields("f", 0, 0, 1).Block(Text("stored content"), 14);
        Save(bad / "pack-corrupt-size-field.pack", p.Bytes());
    }

    // ---- Settings ----
    const fs::path st = corpus / "settings";
    // The pairs cover no components at all, one of each kind, and three languages with three
    // components, the fewest that reach all three overwrite modes.
    for (auto [languages, components] : {std::pair{1, 0}, std::pair{1, 2}, std::pair{3, 3}}) {
        Bytes bytes;
        std::string error;
        if (!suite::WriteSettings(SampleSettings(languages, components), bytes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Save(st / ("sample-" + std::to_string(languages) + "-" + std::to_string(components)), bytes);
    }
    Save(st / "empty", Bytes{});
    {
        // The integrity record and the extension block after the last item.
        suite::SetupSettings s = SampleSettings(1, 1);
        s.hasPackIntegrity = true;
        s.packIntegrity = {suite::PackIntegrity{1, 1234, 0x5678}};
        s.hasExtensionBlock = true;
        s.productDetails.displayVersion = "1.0";
        s.productDetails.publisher = "Sample Works";
        s.productDetails.displayIcon = "%Install%\\sample.exe,0";
        Bytes bytes;
        std::string error;
        if (!suite::WriteSettings(s, bytes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Save(st / "sample-extension", bytes);
    }
    return 0;
}
