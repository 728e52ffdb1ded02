# The one entry point: every target installs what it needs first.
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
CTEST_ARGS ?=

.PHONY: all deps build release test run sanitize sanitize-test bench fuzz fuzz-smoke format clean install package

all: build

deps:
	@bash scripts/install-deps.sh

build/build.ninja:
	cmake --preset debug -DTRELLISOR_WERROR=$(WERROR)

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

release: deps
	cmake --preset release -DTRELLISOR_WERROR=$(WERROR)
	cmake --build build-release -j $(JOBS)

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure $(CTEST_ARGS)

run: build
	@bash scripts/run.sh

sanitize: deps
	cmake --preset sanitize -DTRELLISOR_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)

sanitize-test: sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan -j $(JOBS) --output-on-failure $(CTEST_ARGS)

# Replays each fuzz target's seed corpus, then runs it briefly (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 30
fuzz-smoke: sanitize
	@bash scripts/fuzz-smoke.sh build-asan $(FUZZ_SECONDS)

bench: release
	@bash scripts/run-benchmarks.sh build-release

# Installs the release build under PREFIX (DESTDIR for a staging root).
PREFIX ?= /usr/local
install: release
	cmake --install build-release --prefix $(PREFIX)

# A Debian package of the release build in build-release/.
package: release
	cd build-release && cpack -G DEB

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build build-release build-asan
