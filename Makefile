# The front door: make demo, make test, make asan.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 30
BUILD = cmake --build build/$(1) -j $(JOBS)

.PHONY: all demo test asan bench fuzz windows test-windows bench-run bench-insns bench-startup clean

all: test

build/release/hgrvet: FORCE
	cmake --preset release >/dev/null
	$(call BUILD,release)

# Build the release binary and run it on the bundled example data with scripted answers.
demo: build/release/hgrvet
	@bash examples/run-demo.sh build/release/hgrvet

test: build/release/hgrvet
	ctest --preset release

asan:
	cmake --preset asan >/dev/null
	$(call BUILD,asan)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

bench:
	cmake --preset bench >/dev/null
	$(call BUILD,bench)
	build/bench/bench/hgrvet_bench

fuzz:
	cmake --preset fuzz >/dev/null
	$(call BUILD,fuzz)
	@set -e; for f in build/fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$f); mkdir -p build/fuzz/corpus/$$name; \
	  seeds=fuzz/corpus/$$name; [ -d $$seeds ] || seeds=; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 build/fuzz/corpus/$$name $$seeds 2>&1 | tail -n 3; \
	done

windows:
	bash scripts/windows.sh build

test-windows:
	bash scripts/windows.sh test

bench-run: build/release/hgrvet
	bash bench/run.sh build/release/hgrvet

bench-insns: build/release/hgrvet
	bash bench/insns.sh build/release/hgrvet

bench-startup: build/release/hgrvet
	python3 bench/startup.py build/release/hgrvet

clean:
	rm -rf build

FORCE:
