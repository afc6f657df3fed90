// Decoding throughput of the 32-bit build: UnpackJcBlock against zlib's
// inflate on the same files, both in this one 32-bit program. The native
// benchmark writes the encoded corpus and runs this under Wine.
//   jc_decode_bench32 BLOCKS RESULTS
// RESULTS gets one line per folder and "all": name, JC bytes/s, zlib bytes/s
// (the pair of runs with the median ratio, of seven).

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "block_set.h"
#include "jc_decoder.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jc_decode_bench32 BLOCKS RESULTS\n");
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
        if (suite::UnpackJcBlock(f.jc.data(), f.jc.size(), a.data(), f.size) != f.size ||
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
    return std::fclose(results) == 0 ? 0 : 1;
}
