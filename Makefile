# The front door: make demo, make test, make install, make dist.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 30
# Warnings are errors only when asked for: .ci/run sets WERROR=ON.
WERROR ?= OFF
PREFIX ?= /usr/local
export JOBS WERROR

CONFIGURE = cmake --preset $(1) -DHGRVET_WERROR=$(WERROR) $(2) >/dev/null
BUILD = cmake --build build/$(1) -j $(JOBS)

.PHONY: all demo programs test test-clang install dist asan bench fuzz windows test-windows \
        bench-run bench-insns bench-startup bench-tools bench-batch clean

all: test

# The programs only (no tests), quietly; then the example job.
demo: programs
	@bash examples/run-demo.sh build/release/hgrvet

# hgrvet and the tools, side by side in build/release/.
programs:
	@bash scripts/build-programs.sh release

# Every test of the release build (needs GoogleTest and python3).
test:
	$(call CONFIGURE,release,-DHGRVET_TESTS=ON)
	$(call BUILD,release)
	ctest --preset release

# The same suite built with clang++.
test-clang:
	$(call CONFIGURE,clang)
	$(call BUILD,clang)
	ctest --preset clang

# The programs into PREFIX/bin, the manual pages, the README and the examples
# into PREFIX/share.
install: programs
	cmake --install build/release --prefix $(PREFIX)

# The release archives in build/dist/ (Linux .tar.gz, Windows .zip).
dist:
	@bash scripts/dist.sh

# The report page's cost is held in the release builds; the sanitizers' own cost is no
# measure of it. The batch under an open-file limit of 5 runs in the other builds only: the
# sanitizers' run-time needs descriptors of its own for its checks (a pipe to test memory),
# and without them it reports sound objects as bad.
asan:
	$(call CONFIGURE,asan,-DHGRVET_TESTS=ON)
	$(call BUILD,asan)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 HGRVET_REPORT_TIMING=off \
	  ctest --preset asan -E '^tools\.batch-file-limit$$'

bench:
	$(call CONFIGURE,bench)
	$(call BUILD,bench)
	build/bench/bench/hgrvet_bench

# Every libFuzzer target of fuzz/ for FUZZ_SECONDS each (scripts/fuzz.sh).
fuzz:
	$(call CONFIGURE,fuzz)
	$(call BUILD,fuzz)
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

windows:
	bash scripts/windows.sh build

test-windows:
	bash scripts/windows.sh test

bench-run: programs
	bash bench/run.sh build/release/hgrvet

bench-insns: programs
	bash bench/insns.sh build/release/hgrvet

bench-startup: programs
	python3 bench/startup.py build/release/hgrvet

# Instructions per day of each companion program beside hgrvet's (callgrind),
# each program's peak memory per input day of a 1,000-year input, and
# hgrvet-batch's time per row, against their targets.
bench-tools: programs
	bash bench/tools.sh build/release

# hgrvet-batch against its goals: time per row, -j N, 100,000 rows checked
# and looked at.
bench-batch: programs
	bash bench/batch.sh build/release

clean:
	rm -rf build
