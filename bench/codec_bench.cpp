// The JC codec and CRC-32 on the benchmark corpus, with zlib and liblzma as
// peers in the same run. Each file is compressed on its own, as a pack
// entry is, and kept stored where compression does not shrink it.
//   codec_bench --corpus=DIR [--blocks=FILE --win32=COMMAND] [benchmark options]
// DIR holds the corpus's folders (bin, doc, include, media). With --win32,
// the encoded corpus is written to FILE and COMMAND (the 32-bit decoder
// benchmark, given FILE, a results file and FILE.lzma) runs in between; its
// figures join the table. The LZMA decoder is measured on the whole corpus
// as one solid stream (liblzma's preset 9 with a 16 MiB dictionary, the most
// Setup allows), against liblzma's decoder of the same stream.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <lzma.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/block_set.h"
#include "container/crc32.h"
#include "container/jc_decoder.h"
#include "container/lzma_decoder.h"
#include "tools/jc_encoder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// The raw bytes stay in memory beside both encodings because the decode benchmarks later read `jc`
// and `zlib` through pointers into Corpus::files. That vector must not grow once benchmarks are
// registered.
struct CorpusFile {
    // Index into Corpus::folders of the top-level folder, however deep below it the file lies.
    std::size_t folder;
    std::string name;
    Bytes data;
    Bytes jc;     // best level
    Bytes zlib;   // level 9
    // Only the size is kept, since xz serves as a size peer and its stream is not decoded here.
    std::size_t xz = 0;
};

// `bytes` is the sum of all the files' uncompressed sizes. The encode speeds and the rates over
// the whole corpus are worked out from it, so it has to grow with each file added.
struct Corpus {
    std::vector<std::string> folders;
    std::vector<CorpusFile> files;
    std::uint64_t bytes = 0;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Adds the regular files below `dir` depth first. The recursion passes the same `folder` on, so a
// file in bin/a/b still counts towards bin. A directory that cannot be opened, or an entry that
// cannot be examined, is skipped without a message.
void Walk(const std::string& dir, std::size_t folder, Corpus& corpus) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    // Closed before the recursion below, so a deep tree does not hold one open handle per level.
    closedir(d);
    // readdir promises no order. Sorting fixes the order of Corpus::files, and with it the order
    // in which files are joined into the solid stream, on which that stream's size depends.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        // stat follows symbolic links, so a link is treated as the file or directory it points to.
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Walk(path, folder, corpus);
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            // The two empty encodings and the zero xz size are filled in later by main.
            CorpusFile f{folder, path, Bytes((std::istreambuf_iterator<char>(in)), {}), {}, {}, 0};
            // Has to come before the move below, which takes the bytes out of `f`.
            corpus.bytes += f.data.size();
            corpus.files.push_back(std::move(f));
        }
    }
}

// Makes one folder of each subdirectory of `root`. Files lying directly in `root` are left out,
// and so are names starting with a dot, though Walk does take such names further down. Returns
// false when `root` cannot be opened or no file was found.
bool LoadCorpus(const std::string& root, Corpus& corpus) {
    DIR* d = opendir(root.c_str());
    if (d == nullptr) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        struct stat st;
        if (stat((root + "/" + n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // This string is used unchanged as the folder's table label, as part of its benchmark
        // names and as its key in the 32-bit results, so the later lookups depend on all of them
        // using the same form.
        corpus.folders.push_back("payload/" + n);
        Walk(root + "/" + n, corpus.folders.size() - 1, corpus);
    }
    return !corpus.files.empty();
}

// What a pack would hold of a file: the compressed form only when smaller.
std::size_t Kept(std::size_t compressed, std::size_t size) { return std::min(compressed, size); }

// compressBound gives the worst-case size, so the output fits even when the data does not
// compress. compress2 then sets `n` to the real length and the buffer is cut to it.
Bytes ZlibCompress(const Bytes& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(n);
    return out;
}

// Encodes in one call and returns only the length. On an error it returns the input's size, which
// Kept then counts as a file held stored.
std::size_t XzSize(const Bytes& data) {
    Bytes out(lzma_stream_buffer_bound(data.size()));
    std::size_t n = 0;
    if (lzma_easy_buffer_encode(9, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &n, out.size()) !=
        LZMA_OK)
        return data.size();
    return n;
}

// The .lzma stream of `data`: liblzma's preset 9 with the dictionary Setup
// allows at most.
Bytes LzmaSolid(const Bytes& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9);
    // Must follow lzma_lzma_preset, which fills in the whole structure and would overwrite the
    // dictionary size.
    options.dict_size = suite::LzmaSetupDictionaryLimit;
    lzma_stream strm = LZMA_STREAM_INIT;
    // Room for data that grows when encoded: half as much again plus 64 KiB, so 1,000,000 bytes of
    // input get 1,565,536 of output.
    Bytes out(data.size() + data.size() / 2 + 65536);
    if (lzma_alone_encoder(&strm, &options) != LZMA_OK) return {};
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // All the input and all the output space are given at once, so a single call has to finish the
    // stream. If the room ran out, the result would not be LZMA_STREAM_END and the function would
    // return an empty vector, which main treats as a failure.
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    out.resize(strm.total_out);
    lzma_end(&strm);
    return ret == LZMA_STREAM_END ? out : Bytes{};
}

// Our decoder as Setup streams it: the stream read in 64 KiB pieces, the
// output handed over from the window into a buffer.
class BufferSink : public suite::LzmaOutputSink {
public:
    // Keeps a reference, so the buffer must outlive the sink. It must also have its full size
    // beforehand, as Write does not enlarge it.
    explicit BufferSink(Bytes& out) : out_(out) {}
    bool Write(const unsigned char* data, std::size_t size) override {
        // `written_` does not pass the buffer's size, so this subtraction cannot wrap round,
        // whereas `written_ + size` could. Output that does not fit is refused whole.
        if (out_.size() - written_ < size) return false;
        std::memcpy(out_.data() + written_, data, size);
        written_ += size;
        return true;
    }
    // Public so that LzmaDecodeOurs can check that the buffer was filled exactly.
    std::size_t written_ = 0;

private:
    Bytes& out_;
};

// `out` must already have the exact decoded size: longer output is refused by the sink, and
// shorter output fails the final comparison. The decoder comes from the caller so that one object
// can serve many runs, while the input and the sink start afresh on each call.
bool LzmaDecodeOurs(suite::LzmaDecoder& decoder, const Bytes& stream, Bytes& out) {
    suite::LzmaSpanInput input(stream.data(), stream.size());
    BufferSink sink(out);
    return decoder.Decode(input, sink) == suite::LzmaError::None && sink.written_ == out.size();
}

bool LzmaDecodeLiblzma(const Bytes& stream, Bytes& out) {
    lzma_stream strm = LZMA_STREAM_INIT;
    // UINT64_MAX in effect lifts liblzma's memory limit, so the large dictionary is not refused.
    // The decoder is set up and released within each call, so the benchmark's time includes both.
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return false;
    strm.next_in = stream.data();
    strm.avail_in = stream.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    // As in LzmaDecodeOurs, the stream must reach its end and fill `out` exactly.
    const bool ok = ret == LZMA_STREAM_END && strm.total_out == out.size();
    lzma_end(&strm);
    return ok;
}

// Medians of the Google Benchmark runs, by benchmark name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // main reads this with operator[], which gives 0 for a benchmark that did not run, for
    // instance because a filter left it out. Its rows then show 0.
    std::map<std::string, double> bytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Each benchmark also reports other aggregates, such as the mean, which would
            // overwrite the median under the same key.
            if (r.aggregate_name != "median") continue;
            auto it = r.counters.find("bytes_per_second");
            // function_name is the name given to RegisterBenchmark, such as "JcDecode/all",
            // without the suffixes the full name carries, such as the repetition count. The table
            // looks figures up by that short name.
            if (it != r.counters.end()) bytesPerSecond[r.run_name.function_name] = it->second.value;
        }
        // The base class still prints the usual console lines; without this call the results would
        // only be collected.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Inserts commas from the right, so the positions still to come are not shifted. For 1234567 the
// first goes in at 4, giving 1234,567, and the next at 1, giving 1,234,567. The loop stops before
// 0, so 123 gets no leading comma.
std::string Grouped(std::uint64_t v) {
    std::string s = std::to_string(v);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
    return s;
}

// `format` must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
std::string Format(const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

std::string Verdict(bool ok) { return ok ? "met" : "MISSED"; }

void Row(const std::string& what, const std::string& jc, const std::string& peer, const std::string& ratio,
         const std::string& target) {
    std::printf("%-34s %14s %14s %9s  %s\n", what.c_str(), jc.c_str(), peer.c_str(), ratio.c_str(), target.c_str());
}

// Finds `name=value`, removes it from argv and lowers the caller's argc. A missing option and one
// with an empty value both give an empty string.
std::string Option(int& argc, char** argv, const char* name) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        // The first n characters match, so argv[i][n] is at worst the terminating zero. Asking for
        // '=' there keeps --corpus from matching a longer name such as --corpusdir=x.
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
            std::string v = argv[i] + n + 1;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return v;
        }
    }
    return "";
}

}  // namespace

// Compresses and checks everything first, then registers and runs the benchmarks, then runs the
// 32-bit program, and prints the table last because it draws on all of these. Returns 2 without a
// usable corpus and 1 when best-level encoding or a decoding check fails.
int main(int argc, char** argv) {
    // These three are taken out of argv before benchmark::Initialize parses what is left as its
    // own options.
    const std::string root = Option(argc, argv, "--corpus");
    const std::string blocksPath = Option(argc, argv, "--blocks");
    const std::string win32 = Option(argc, argv, "--win32");
    benchmark::Initialize(&argc, argv);
    Corpus corpus;
    if (root.empty() || !LoadCorpus(root, corpus)) {
        std::fprintf(stderr, "codec_bench: give the corpus folder with --corpus=DIR\n");
        return 2;
    }
    // Doubles as the index of the total: slots 0 to folders - 1 belong to the folders and slot
    // `folders` to the whole corpus, shown as "all". The loops below therefore run to k <=
    // folders.
    const std::size_t folders = corpus.folders.size();
    std::printf("corpus: %zu files, %s bytes\n", corpus.files.size(), Grouped(corpus.bytes).c_str());

    // Peers' sizes; xz is slow, so its files are spread over the cores.
    for (CorpusFile& f : corpus.files) f.zlib = ZlibCompress(f.data);
    {
        // hardware_concurrency may return 0 when the count is unknown. With no workers the xz
        // sizes would stay 0 and be counted as such.
        const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::future<void>> jobs;
        for (unsigned w = 0; w < workers; ++w)
            jobs.push_back(std::async(std::launch::async, [&corpus, w, workers] {
                // Worker w takes files w, w + workers and so on: with 4 workers and 10 files,
                // worker 1 takes 1, 5 and 9. No two workers touch the same element, so no lock is
                // needed.
                for (std::size_t i = w; i < corpus.files.size(); i += workers)
                    corpus.files[i].xz = XzSize(corpus.files[i].data);
            }));
        // Waits for the workers and passes on an exception from any of them. The encoder is timed
        // only after this, when they no longer load the cores.
        for (auto& j : jobs) j.get();
    }

    // The encoder at its best level, one thread, every block decoded back.
    std::printf("encoding at level %d ...\n", suite::JcLevelBest);
    std::fflush(stdout);
    double bestSeconds = 0;
    // One slot more than there are folders, the last for the total.
    std::vector<std::uint64_t> jcSize(folders + 1), zlibSize(folders + 1), xzSize(folders + 1), inSize(folders + 1);
    for (CorpusFile& f : corpus.files) {
        std::string error;
        const Clock::time_point t = Clock::now();
        if (!suite::EncodeJcBlock(f.data.data(), f.data.size(), suite::JcLevelBest, f.jc, error)) {
            std::fprintf(stderr, "codec_bench: %s: %s\n", f.name.c_str(), error.c_str());
            return 1;
        }
        // Taken before the check below, so that decoding and comparing do not count as encoding
        // time.
        bestSeconds += Seconds(t);
        Bytes back(f.data.size());
        const suite::JcResult decoded = suite::UnpackJcBlock(f.jc.data(), f.jc.size(), back.data(), back.size());
        // The JC decode benchmarks discard the decoder's results, so this is where a wrong block
        // is caught.
        if (!decoded.Ok() || decoded.size != f.data.size() || back != f.data) {
            std::fprintf(stderr, "codec_bench: %s does not decode back\n", f.name.c_str());
            return 1;
        }
        // Each file is added to its own folder and to the total: with 4 folders, a file of folder
        // 1 goes into slots 1 and 4.
        for (std::size_t k : {f.folder, folders}) {
            inSize[k] += f.data.size();
            jcSize[k] += Kept(f.jc.size(), f.data.size());
            zlibSize[k] += Kept(f.zlib.size(), f.data.size());
            xzSize[k] += Kept(f.xz, f.data.size());
        }
    }

    // The whole corpus as one solid LZMA stream, checked with both decoders.
    std::printf("encoding the solid LZMA stream ...\n");
    std::fflush(stdout);
    Bytes solid;
    // Joins the files in corpus order with nothing between them, so matches can reach back from
    // one file into earlier ones.
    for (const CorpusFile& f : corpus.files) solid.insert(solid.end(), f.data.begin(), f.data.end());
    const Bytes solidLzma = LzmaSolid(solid);
    {
        // The block ends these two corpus-sized buffers before the timed work starts.
        Bytes a(solid.size());
        Bytes b(solid.size());
        suite::LzmaDecoder decoder;
        // The empty stream LzmaSolid returns on failure is caught first. Each decoder then has its
        // own output compared with the original bytes.
        if (solidLzma.empty() || !LzmaDecodeOurs(decoder, solidLzma, a) || a != solid ||
            !LzmaDecodeLiblzma(solidLzma, b) || b != solid) {
            std::fprintf(stderr, "codec_bench: the solid LZMA stream does not decode back\n");
            return 1;
        }
    }

    // The fast level: the median of five runs over the corpus. Each is
    // followed by a run of zlib -9, the machine's yardstick, so that a busy
    // moment of the machine shows in both.
    std::vector<double> fastRuns;
    std::vector<double> zlibRuns;
    std::uint64_t fastSize = 0;
    for (int run = 0; run < 5; ++run) {
        double seconds = 0;
        // Reset in each pass, so the figure left at the end is the size of one pass and not the
        // sum of five.
        fastSize = 0;
        Bytes block;
        for (const CorpusFile& f : corpus.files) {
            std::string error;
            const Clock::time_point t = Clock::now();
            suite::EncodeJcBlock(f.data.data(), f.data.size(), suite::JcLevelFast, block, error);
            // Only the encoder calls are added up; the bookkeeping between files is left out.
            seconds += Seconds(t);
            fastSize += Kept(block.size(), f.data.size());
        }
        fastRuns.push_back(static_cast<double>(corpus.bytes) / seconds);
        const Clock::time_point zlibStart = Clock::now();
        // DoNotOptimize makes the size count as used, so the compression cannot be dropped as
        // having no effect.
        for (const CorpusFile& f : corpus.files) benchmark::DoNotOptimize(ZlibCompress(f.data).size());
        zlibRuns.push_back(static_cast<double>(corpus.bytes) / Seconds(zlibStart));
    }
    std::sort(fastRuns.begin(), fastRuns.end());
    std::sort(zlibRuns.begin(), zlibRuns.end());
    // The middle of five sorted values.
    const double fastSpeed = fastRuns[2];
    const double zlibSpeed = zlibRuns[2];

    // Decoding and CRC-32 throughput: Google Benchmark, medians of five.
    for (std::size_t k = 0; k <= folders; ++k) {
        std::vector<const CorpusFile*> files;
        std::uint64_t bytes = 0;
        std::size_t largest = 0;
        for (const CorpusFile& f : corpus.files) {
            if (k == folders || f.folder == k) {
                files.push_back(&f);
                bytes += f.data.size();
                largest = std::max(largest, f.data.size());
            }
        }
        const std::string name = k == folders ? "all" : corpus.folders[k];
        benchmark::RegisterBenchmark(("JcDecode/" + name).c_str(), [files, bytes, largest](benchmark::State& state) {
            // A single buffer big enough for the largest file, allocated outside the timed loop so
            // that allocation does not count.
            Bytes out(largest);
            for (auto _ : state) {
                for (const CorpusFile* f : files)
                    benchmark::DoNotOptimize(suite::UnpackJcBlock(f->jc.data(), f->jc.size(), out.data(), f->data.size()));
                // Makes the compiler treat the decoded bytes as read, so the writes to `out` are
                // not optimized away.
                benchmark::ClobberMemory();
            }
            // One iteration decodes the whole group once, and `bytes` is its uncompressed size, so
            // the rate is in output bytes per second.
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
        })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ZlibInflate/" + name).c_str(), [files, bytes, largest](benchmark::State& state) {
            Bytes out(largest);
            for (auto _ : state) {
                for (const CorpusFile* f : files) {
                    // uncompress takes the room available in `n` and replaces it with the decoded
                    // length, so it is set again for each file.
                    uLongf n = static_cast<uLongf>(f->data.size());
                    benchmark::DoNotOptimize(uncompress(out.data(), &n, f->zlib.data(), static_cast<uLong>(f->zlib.size())));
                }
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
        })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    }
    // The window decoder, as the installer streams an entry: the block in
    // 64 KiB pieces, the output through the window into a buffer.
    benchmark::RegisterBenchmark("JcWindowDecode/all", [&corpus](benchmark::State& state) {
        struct Input : suite::JcStreamInput {
            const Bytes* block = nullptr;
            // Starts behind the header, which is read separately by ReadJcHeader and handed to
            // Decode.
            std::size_t at = suite::JcHeaderSize;
            std::size_t Read(unsigned char* buffer, std::size_t size) override {
                // The last piece may be short, and once the block is used up the result is 0.
                const std::size_t n = std::min(size, block->size() - at);
                std::memcpy(buffer, block->data() + at, n);
                at += n;
                return n;
            }
        };
        struct Sink : suite::JcOutputSink {
            unsigned char* out = nullptr;
            std::size_t written = 0;
            bool Write(const unsigned char* data, std::size_t size) override {
                // There is no bounds check here: `out` must have room for the largest file, which
                // is how the buffer below is sized.
                std::memcpy(out + written, data, size);
                written += size;
                return true;
            }
            // Hands back bytes written earlier, with `position` counted from the start of the
            // file's output. It can do so because `out` keeps the whole file.
            bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
                std::memcpy(buffer, out + position, size);
                return true;
            }
        };
        std::size_t largest = 0;
        for (const CorpusFile& f : corpus.files) largest = std::max(largest, f.data.size());
        Bytes out(largest);
        // One decoder serves all files and iterations, so constructing it is not timed. Input and
        // Sink are made anew per file, which puts their positions back to the start.
        suite::JcWindowDecoder decoder;
        for (auto _ : state) {
            for (const CorpusFile& f : corpus.files) {
                suite::JcHeader header;
                suite::ReadJcHeader(f.jc.data(), f.jc.size(), header);
                Input input;
                input.block = &f.jc;
                Sink sink;
                sink.out = out.data();
                benchmark::DoNotOptimize(decoder.Decode(header, input, &sink));
            }
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Crc32/all", [&corpus](benchmark::State& state) {
        for (auto _ : state) {
            std::uint32_t crc = 0;
            // The XOR only makes each file's CRC count towards a used result; it is not the CRC of
            // the corpus.
            for (const CorpusFile& f : corpus.files) crc ^= suite::Crc32(f.data.data(), f.data.size());
            benchmark::DoNotOptimize(crc);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    // Capturing by reference works because both vectors are main's own and the benchmarks run
    // before it returns.
    benchmark::RegisterBenchmark("LzmaDecode/solid", [&solid, &solidLzma](benchmark::State& state) {
        Bytes out(solid.size());
        suite::LzmaDecoder decoder;
        for (auto _ : state) {
            benchmark::DoNotOptimize(LzmaDecodeOurs(decoder, solidLzma, out));
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * solid.size()));
    })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LiblzmaDecode/solid", [&solid, &solidLzma](benchmark::State& state) {
        Bytes out(solid.size());
        for (auto _ : state) {
            benchmark::DoNotOptimize(LzmaDecodeLiblzma(solidLzma, out));
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * solid.size()));
    })->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The 32-bit build, under Wine, on the same blocks.
    std::map<std::string, std::pair<double, double>> decode32;
    std::string decode32Note = "not measured (no --win32 command)";
    if (!win32.empty() && !blocksPath.empty()) {
        suite::bench::BlockSet set;
        set.folders = corpus.folders;
        for (const CorpusFile& f : corpus.files)
            set.files.push_back({static_cast<std::uint32_t>(f.folder), static_cast<std::uint32_t>(f.data.size()), f.jc, f.zlib});
        const std::string resultsPath = blocksPath + ".results";
        // Results left by an earlier run would otherwise pass for new ones if the command failed
        // to write its own.
        std::remove(resultsPath.c_str());
        const std::string lzmaPath = blocksPath + ".lzma";
        std::FILE* lzmaFile = std::fopen(lzmaPath.c_str(), "wb");
        const bool lzmaWritten = lzmaFile != nullptr &&
                                 std::fwrite(solidLzma.data(), 1, solidLzma.size(), lzmaFile) == solidLzma.size();
        if (lzmaFile != nullptr && std::fclose(lzmaFile) != 0) std::remove(lzmaPath.c_str());
        if (suite::bench::WriteBlockSet(blocksPath, set) && lzmaWritten) {
            // The shell splits this line, so `win32` may itself be a launcher followed by a
            // program.
            const std::string command = win32 + " " + blocksPath + " " + resultsPath + " " + lzmaPath;
            std::printf("32-bit: %s\n", command.c_str());
            // Empties our buffer first, so that this line comes before the output of the command.
            std::fflush(stdout);
            const int status = std::system(command.c_str());
            // Reads a name and two rates at a time. The exit status does not decide whether they
            // are used: it is mentioned only when nothing at all could be read.
            std::ifstream in(resultsPath);
            std::string name;
            double jc = 0;
            double zlib = 0;
            while (in >> name >> jc >> zlib) decode32[name] = {jc, zlib};
            decode32Note = decode32.empty() ? "not measured (the 32-bit run failed, status " +
                                                  std::to_string(status) + ")"
                                            : "i686 MinGW build under Wine, JC and zlib runs in turn, the median-ratio pair of 7";
        } else {
            decode32Note = "not measured (cannot write " + blocksPath + ")";
        }
    }

    // The table.
    const double jcTotal = static_cast<double>(jcSize[folders]);
    const double zlibTotal = static_cast<double>(zlibSize[folders]);
    std::printf("\n==== JC codec on the corpus: %zu files, %s bytes, each file on its own ====\n",
                corpus.files.size(), Grouped(corpus.bytes).c_str());
    Row("", "JC", "peer", "ratio", "target");
    for (std::size_t k = 0; k <= folders; ++k) {
        const std::string name = k == folders ? "all" : corpus.folders[k];
        const double jc = reporter.bytesPerSecond["JcDecode/" + name];
        const double zl = reporter.bytesPerSecond["ZlibInflate/" + name];
        // Without a peer figure the ratio is 0, which shows as MISSED and avoids a division by
        // zero.
        const double ratio = zl > 0 ? jc / zl : 0;
        // The whole corpus has to reach 1.5 times zlib's speed, while a single folder only has to
        // match it.
        const double want = k == folders ? 1.5 : 1.0;
        Row("decode MB/s, " + name, Format("%.1f", jc / 1e6), Format("zlib %.1f", zl / 1e6), Format("%.2fx", ratio),
            (k == folders ? ">= 1.5x: " : ">= 1.0x: ") + Verdict(ratio >= want));
    }
    for (std::size_t k = 0; k <= folders; ++k) {
        const std::string name = k == folders ? "all" : corpus.folders[k];
        // find, unlike operator[], adds no entry for a missing folder. An added entry would also
        // defeat the decode32.empty() test below.
        auto it = decode32.find(name);
        if (it == decode32.end()) continue;
        const double ratio = it->second.first / it->second.second;
        const double want = k == folders ? 1.5 : 1.0;
        Row("32-bit decode MB/s, " + name, Format("%.1f", it->second.first / 1e6),
            Format("zlib %.1f", it->second.second / 1e6), Format("%.2fx", ratio),
            (k == folders ? ">= 1.5x: " : ">= 1.0x: ") + Verdict(ratio >= want));
    }
    if (decode32.empty()) std::printf("32-bit decode: %s\n", decode32Note.c_str());
    {
        // In this row the peer is JC's own in-memory decoder, so 0.80x would mean that streaming
        // costs a fifth of the speed.
        const double window = reporter.bytesPerSecond["JcWindowDecode/all"];
        const double whole = reporter.bytesPerSecond["JcDecode/all"];
        Row("window decode MB/s, all", Format("%.1f", window / 1e6), Format("memory %.1f", whole / 1e6),
            Format("%.2fx", whole > 0 ? window / whole : 0), "(streaming's cost)");
    }
    // "window", "extract" and "lzma" share the map with the folders. They cannot clash, because
    // folder names start with "payload/".
    if (decode32.count("window") != 0) {
        const auto& w = decode32["window"];
        Row("32-bit window decode MB/s, all", Format("%.1f", w.first / 1e6), Format("memory %.1f", w.second / 1e6),
            Format("%.2fx", w.first / w.second), "(streaming's cost)");
    }
    if (decode32.count("extract") != 0) {
        const auto& e = decode32["extract"];
        Row("32-bit pack extract MB/s, all", Format("%.1f", e.first / 1e6), Format("whole %.1f", e.second / 1e6),
            Format("%.2fx", e.first / e.second), "(streaming against entries held whole)");
    }
    const double crc = reporter.bytesPerSecond["Crc32/all"];
    Row("CRC-32 GB/s", Format("%.2f", crc / 1e9), "", "", ">= 1.5 GB/s: " + Verdict(crc >= 1.5e9));
    for (std::size_t k = 0; k <= folders; ++k) {
        const std::string name = k == folders ? "all" : corpus.folders[k];
        // For sizes a smaller ratio is better: 850 bytes against zlib's 1000 give 0.850x. Only the
        // total has a target.
        Row("size, " + name, Grouped(jcSize[k]), "zlib " + Grouped(zlibSize[k]),
            Format("%.3fx", static_cast<double>(jcSize[k]) / static_cast<double>(zlibSize[k])),
            k == folders ? "<= 0.90x zlib: " + Verdict(jcTotal <= 0.90 * zlibTotal) : "");
    }
    // Here the JC column holds the xz total, set against zlib as a reference for the rows above.
    Row("size, all, xz -9", Grouped(xzSize[folders]), "zlib " + Grouped(zlibSize[folders]),
        Format("%.3fx", static_cast<double>(xzSize[folders]) / zlibTotal), "(the peer's own ratio)");
    // `bestSeconds` comes from the single checked pass, so unlike the fast level this figure is
    // not a median.
    const double bestSpeed = static_cast<double>(corpus.bytes) / bestSeconds;
    Row("encode MB/s, level 9 (best)", Format("%.2f", bestSpeed / 1e6), "", "",
        ">= 1 MB/s: " + Verdict(bestSpeed >= 1e6));
    Row("encode MB/s, level 1 (fast)", Format("%.1f", fastSpeed / 1e6), "", "",
        ">= 20 MB/s: " + Verdict(fastSpeed >= 20e6));
    Row("size, all, level 1 (fast)", Grouped(fastSize), "zlib " + Grouped(zlibSize[folders]),
        Format("%.3fx", static_cast<double>(fastSize) / zlibTotal),
        "< 1.0x zlib: " + Verdict(static_cast<double>(fastSize) < zlibTotal));
    Row("zlib -9 compress MB/s", "", Format("%.1f", zlibSpeed / 1e6), "", "(yardstick, run in turn with level 1)");
    std::printf("decode: medians of 5 Google Benchmark repetitions; fast encode: median of 5 passes; "
                "best encode: one pass; 32-bit: %s\n",
                decode32Note.c_str());
    {
        const double ours = reporter.bytesPerSecond["LzmaDecode/solid"];
        const double peer = reporter.bytesPerSecond["LiblzmaDecode/solid"];
        const double ratio = peer > 0 ? ours / peer : 0;
        std::printf("\n==== LZMA decoder on the corpus as one solid stream: %s bytes, %s packed "
                    "(liblzma preset 9, 16 MiB dictionary) ====\n",
                    Grouped(solid.size()).c_str(), Grouped(solidLzma.size()).c_str());
        Row("", "ours", "peer", "ratio", "target");
        Row("LZMA decode MB/s, solid", Format("%.1f", ours / 1e6), Format("liblzma %.1f", peer / 1e6),
            Format("%.2fx", ratio), ">= 0.7x: " + Verdict(ratio >= 0.7));
        if (decode32.count("lzma") != 0) {
            // No MinGW build of liblzma in Debian: the 32-bit figure is
            // set against liblzma's native one.
            const double ours32 = decode32["lzma"].first;
            const double ratio32 = peer > 0 ? ours32 / peer : 0;
            Row("32-bit LZMA decode MB/s, solid", Format("%.1f", ours32 / 1e6),
                Format("liblzma %.1f", peer / 1e6), Format("%.2fx", ratio32),
                ">= 0.7x (peer native): " + Verdict(ratio32 >= 0.7));
        }
    }
    // Missed targets show only in the table and do not change the exit status.
    return 0;
}
