// Decoding throughput of the 32-bit build: UnpackJcBlock against zlib's
// inflate on the same files, both in this one 32-bit program. The native
// benchmark writes the encoded corpus and runs this under Wine.
//   jc_decode_bench32 BLOCKS RESULTS [LZMA]
// RESULTS gets one line per folder and "all": name, JC bytes/s, zlib bytes/s
// (the pair of runs with the median ratio, of seven). Then what streaming
// costs: "window" with the window decoder's bytes/s and the in-memory
// decoder's, and "extract" with the bytes/s of the pack reader extracting a
// pack of the corpus to files, streaming and holding each entry whole. With
// LZMA (a solid .lzma stream of the corpus), "lzma" with the LZMA decoder's
// bytes/s (the median of seven runs) and 0.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/block_set.h"
#include "common/stdio_file_port.h"
#include "container/crc32.h"
#include "container/jc_decoder.h"
#include "container/lzma_decoder.h"
#include "container/pack_format.h"
#include "container/pack_reader.h"

namespace {

using suite::bench::BlockSet;
using suite::bench::EncodedFile;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 7;
constexpr double RunSeconds = 0.3;

// Output bytes per second of one codec over some files: decodes them again
// and again until the run has lasted long enough.
template <typename Decode>
double RunRate(const std::vector<const EncodedFile*>& files, std::vector<unsigned char>& out, Decode decode) {
    const Clock::time_point start = Clock::now();
    double bytes = 0;
    double seconds = 0;
    do {
        for (const EncodedFile* f : files) {
            decode(*f, out.data());
            bytes += f->size;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < RunSeconds);
    return bytes / seconds;
}

struct Rates {
    double jc;
    double zlib;
};

// The window decoder's ends over memory: the block in pieces as the pack
// reader hands them over, the output into the caller's buffer.
class BlockInput : public suite::JcStreamInput {
public:
    explicit BlockInput(const std::vector<unsigned char>& block) : block_(block) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, block_.size() - at_);
        std::copy(block_.begin() + static_cast<std::ptrdiff_t>(at_), block_.begin() + static_cast<std::ptrdiff_t>(at_ + n), buffer);
        at_ += n;
        return n;
    }

private:
    const std::vector<unsigned char>& block_;
    std::size_t at_ = suite::JcHeaderSize;
};

class BufferSink : public suite::JcOutputSink {
public:
    explicit BufferSink(unsigned char* out) : out_(out) {}
    bool Write(const unsigned char* data, std::size_t size) override {
        std::copy(data, data + size, out_ + written_);
        written_ += size;
        return true;
    }
    bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        std::copy(out_ + position, out_ + position + size, buffer);
        return true;
    }

private:
    unsigned char* out_;
    std::size_t written_ = 0;
};

suite::JcWindowDecoder windowDecoder;

void DecodeJcWindow(const EncodedFile& f, unsigned char* out) {
    suite::JcHeader header;
    suite::ReadJcHeader(f.jc.data(), f.jc.size(), header);
    BlockInput input(f.jc);
    BufferSink sink(out);
    windowDecoder.Decode(header, input, &sink);
}

// A pack of the corpus as setupbuild makes it: each file as a JC block where
// that is smaller, else stored.
std::vector<unsigned char> CorpusPack(const BlockSet& set) {
    std::vector<unsigned char> pack(suite::PackMagic, suite::PackMagic + std::strlen(suite::PackMagic));
    pack.push_back('\n');
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        const EncodedFile& f = set.files[i];
        std::vector<unsigned char> payload = f.jc;
        if (payload.size() >= f.size) {
            payload.assign(f.size, 0);
            uLongf n = f.size;
            uncompress(payload.data(), &n, f.zlib.data(), static_cast<uLong>(f.zlib.size()));
        }
        char fields[64];
        std::snprintf(fields, sizeof fields, "f%zu\r\n0\r\n20\r\n%X\r\n", i, static_cast<unsigned>(f.size));
        pack.insert(pack.end(), fields, fields + std::strlen(fields));
        unsigned char header[suite::PackBlockHeaderSize];
        suite::StorePackBlockHeader(header, {static_cast<std::uint32_t>(payload.size()), f.size,
                                             suite::Crc32(payload.data(), payload.size())});
        pack.insert(pack.end(), header, header + sizeof header);
        pack.insert(pack.end(), payload.begin(), payload.end());
    }
    return pack;
}

// Seconds to extract every entry of the pack to one file after another,
// streaming or each entry held whole and written with one write.
double ExtractSeconds(suite::FilePort& files, const std::string& pack, const std::string& out, bool streaming) {
    const Clock::time_point start = Clock::now();
    suite::PackReader reader(files);
    if (!reader.OpenPack(pack)) return 0;
    suite::PackEntry entry;
    while (reader.NextEntry(entry)) {
        if (streaming) {
            if (!reader.ExtractPackEntry(out)) return 0;
        } else {
            if (!reader.ReadPackBlock()) return 0;
            std::unique_ptr<suite::PortFile> file = files.CreateForWriting(out);
            if (!file || file->Write(reader.EntryData(), reader.EntrySize()) != reader.EntrySize()) return 0;
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void DecodeJc(const EncodedFile& f, unsigned char* out) {
    suite::UnpackJcBlock(f.jc.data(), f.jc.size(), out, f.size);
}

void DecodeZlib(const EncodedFile& f, unsigned char* out) {
    uLongf n = f.size;
    uncompress(out, &n, f.zlib.data(), static_cast<uLong>(f.zlib.size()));
}

// Both codecs, a run of each in turn, so that the machine's slower and
// quicker moments fall on both alike; the pair of the run whose ratio is
// the median.
Rates Throughputs(const std::vector<const EncodedFile*>& files) {
    std::vector<unsigned char> out;
    for (const EncodedFile* f : files) out.resize(std::max<std::size_t>(out.size(), f->size));
    std::vector<Rates> runs;
    for (int run = 0; run < Runs; ++run) runs.push_back({RunRate(files, out, DecodeJc), RunRate(files, out, DecodeZlib)});
    std::sort(runs.begin(), runs.end(), [](const Rates& x, const Rates& y) { return x.jc * y.zlib < y.jc * x.zlib; });
    return runs[Runs / 2];
}

// The stream in 64 KiB pieces, the output from the window into a buffer.
class LzmaBufferSink : public suite::LzmaOutputSink {
public:
    explicit LzmaBufferSink(std::vector<unsigned char>& out) : out_(out) {}
    bool Write(const unsigned char* data, std::size_t size) override {
        if (grow_) out_.resize(written_ + size);
        if (out_.size() - written_ < size) return false;
        std::memcpy(out_.data() + written_, data, size);
        written_ += size;
        return true;
    }
    bool grow_ = false;
    std::size_t written_ = 0;

private:
    std::vector<unsigned char>& out_;
};

// Bytes per second of the LZMA decoder on the stream in `path`; 0 when it
// cannot be read or does not decode.
double LzmaRate(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    std::vector<unsigned char> stream;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) stream.insert(stream.end(), chunk, chunk + n);
    std::fclose(file);
    suite::LzmaDecoder decoder;
    std::vector<unsigned char> out;
    auto decode = [&](bool grow) {
        suite::LzmaSpanInput input(stream.data(), stream.size());
        LzmaBufferSink sink(out);
        sink.grow_ = grow;
        return decoder.Decode(input, sink) == suite::LzmaError::None && sink.written_ == out.size();
    };
    if (!decode(true)) return 0;
    std::vector<double> runs;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        double bytes = 0;
        double seconds = 0;
        do {
            if (!decode(false)) return 0;
            bytes += static_cast<double>(out.size());
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < RunSeconds);
        runs.push_back(bytes / seconds);
    }
    std::sort(runs.begin(), runs.end());
    return runs[Runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: jc_decode_bench32 BLOCKS RESULTS [LZMA]\n");
        return 2;
    }
    BlockSet set;
    if (!suite::bench::ReadBlockSet(argv[1], set)) {
        std::fprintf(stderr, "jc_decode_bench32: cannot read %s\n", argv[1]);
        return 1;
    }
    // Both streams of every file must give its bytes back here too.
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    for (const EncodedFile& f : set.files) {
        a.assign(f.size, 0);
        b.assign(f.size, 0);
        uLongf n = f.size;
        const suite::JcResult decoded = suite::UnpackJcBlock(f.jc.data(), f.jc.size(), a.data(), f.size);
        if (!decoded.Ok() || decoded.size != f.size ||
            uncompress(b.data(), &n, f.zlib.data(), static_cast<uLong>(f.zlib.size())) != Z_OK || n != f.size ||
            a != b) {
            std::fprintf(stderr, "jc_decode_bench32: a file does not decode back\n");
            return 1;
        }
    }
    std::FILE* results = std::fopen(argv[2], "w");
    if (results == nullptr) {
        std::fprintf(stderr, "jc_decode_bench32: cannot write %s\n", argv[2]);
        return 1;
    }
    for (std::size_t folder = 0; folder <= set.folders.size(); ++folder) {
        const bool all = folder == set.folders.size();
        std::vector<const EncodedFile*> files;
        for (const EncodedFile& f : set.files)
            if (all || f.folder == folder) files.push_back(&f);
        const Rates rates = Throughputs(files);
        const double jc = rates.jc;
        const double zlib = rates.zlib;
        const std::string name = all ? "all" : set.folders[folder];
        std::fprintf(results, "%s %.0f %.0f\n", name.c_str(), jc, zlib);
        std::printf("32-bit decode %-16s JC %8.1f MB/s   zlib %8.1f MB/s\n", name.c_str(), jc / 1e6, zlib / 1e6);
    }

    // What streaming costs: the window decoder against the in-memory one on
    // the same blocks, then whole extractions, each pair run in turn.
    std::vector<const EncodedFile*> all;
    for (const EncodedFile& f : set.files) all.push_back(&f);
    std::vector<unsigned char> out;
    for (const EncodedFile* f : all) out.resize(std::max<std::size_t>(out.size(), f->size));
    std::vector<Rates> window;
    for (int run = 0; run < Runs; ++run) window.push_back({RunRate(all, out, DecodeJcWindow), RunRate(all, out, DecodeJc)});
    std::sort(window.begin(), window.end(), [](const Rates& x, const Rates& y) { return x.jc * y.zlib < y.jc * x.zlib; });
    const Rates windowRates = window[Runs / 2];
    std::fprintf(results, "window %.0f %.0f\n", windowRates.jc, windowRates.zlib);
    std::printf("window decoder %8.1f MB/s   in memory %8.1f MB/s\n", windowRates.jc / 1e6, windowRates.zlib / 1e6);

    suite::StdioFilePort files;
    const std::string packPath = std::string(argv[2]) + ".pack";
    const std::string outPath = std::string(argv[2]) + ".out";
    const std::vector<unsigned char> pack = CorpusPack(set);
    std::FILE* packFile = std::fopen(packPath.c_str(), "wb");
    const bool written = packFile != nullptr && std::fwrite(pack.data(), 1, pack.size(), packFile) == pack.size();
    if (packFile != nullptr) std::fclose(packFile);
    double bytes = 0;
    for (const EncodedFile& f : set.files) bytes += f.size;
    std::vector<Rates> extract;
    for (int run = 0; written && run < 5; ++run) {
        const double streaming = ExtractSeconds(files, packPath, outPath, true);
        const double whole = ExtractSeconds(files, packPath, outPath, false);
        if (streaming > 0 && whole > 0) extract.push_back({bytes / streaming, bytes / whole});
    }
    std::remove(packPath.c_str());
    std::remove(outPath.c_str());
    if (!extract.empty()) {
        std::sort(extract.begin(), extract.end(), [](const Rates& x, const Rates& y) { return x.jc * y.zlib < y.jc * x.zlib; });
        const Rates e = extract[extract.size() / 2];
        std::fprintf(results, "extract %.0f %.0f\n", e.jc, e.zlib);
        std::printf("pack extraction, streaming %8.1f MB/s   whole entries %8.1f MB/s\n", e.jc / 1e6, e.zlib / 1e6);
    }
    if (argc == 4) {
        const double lzma = LzmaRate(argv[3]);
        if (lzma == 0) {
            std::fprintf(stderr, "jc_decode_bench32: %s does not decode\n", argv[3]);
        } else {
            std::fprintf(results, "lzma %.0f 0\n", lzma);
            std::printf("LZMA decoder, solid stream %8.1f MB/s\n", lzma / 1e6);
        }
    }
    return std::fclose(results) == 0 ? 0 : 1;
}
