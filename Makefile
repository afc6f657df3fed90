# make demo   build the sample product's setup with setupbuild and run it under Wine
# make test   install what is missing, build both ways, run every test
# make tools  setupbuild and packtool built optimised, in build/release/bin
# make bench  the codec and builder benchmarks, the removal and the installation
#             against NSIS (BENCH_RUNS, BENCH_PAYLOADS, ...: see scripts/bench-install)
# make screenshots  the pictures of docs/, taken under Xvfb
# make fuzz   build the libFuzzer targets with clang and run each FUZZ_SECONDS

BUILD    := $(CURDIR)/build
NATIVE   := $(BUILD)/native
WIN32DIR := $(BUILD)/win32
JOBS     ?= $(shell nproc)
FUZZDIR  := $(BUILD)/fuzz
FUZZ_SECONDS ?= 600
BENCHDIR := $(BUILD)/bench
RELEASE  := $(BUILD)/release
CORPUS   ?= $(CURDIR)/../shared/corpus/payload.tar
UNINSTALL_FILES ?= 100000

.PHONY: all deps native win32 test demo clean fuzz bench tools screenshots

all: native win32

deps:
	@scripts/install-deps

win32: deps
	cmake -S . -B $(WIN32DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32DIR) -j $(JOBS)

native: deps
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug -DSUITE_WIN32_DIR=$(WIN32DIR)
	cmake --build $(NATIVE) -j $(JOBS)

test: native win32
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

# The tools people run: optimised, without sanitizers; Setup.exe and
# UnInstall.exe come from the Win32 build.
tools: win32
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DSUITE_SANITIZE=OFF -DSUITE_WIN32_DIR=$(WIN32DIR)
	cmake --build $(RELEASE) -j $(JOBS) --target setupbuild packtool

demo: tools win32
	scripts/demo $(BUILD)

# The pictures of docs/ (README "Make your own setup"), under Xvfb.
screenshots: tools win32
	scripts/screenshots $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON
	cmake --build $(FUZZDIR) -j $(JOBS) --target fuzzers
	fuzz/run-fuzzers $(FUZZDIR) $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B $(BENCHDIR)/native -DCMAKE_BUILD_TYPE=Release -DSUITE_SANITIZE=OFF -DSUITE_BENCH=ON
	cmake --build $(BENCHDIR)/native -j $(JOBS) --target codec_bench setupbuild
	cmake -S . -B $(BENCHDIR)/win32 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release -DSUITE_BENCH=ON
	cmake --build $(BENCHDIR)/win32 -j $(JOBS) --target jc_decode_bench32 removal_timer install_timer Setup UnInstall LinkWrap
	scripts/bench $(BUILD) $(CORPUS)
	scripts/bench-uninstall $(BUILD) $(BENCHDIR)/win32/bin/UnInstall.exe $(BENCHDIR)/win32/bin/removal_timer.exe $(UNINSTALL_FILES)
	scripts/bench-install $(BUILD) $(BENCHDIR)/win32/bin $(BENCHDIR)/native/bin/setupbuild $(BENCHDIR)/corpus/payload

clean:
	rm -rf $(BUILD)
