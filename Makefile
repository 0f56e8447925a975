# make test           install what is missing, configure, build, run every test
# make run            Tarvik on the simulated PC: installs and builds only what the window needs
# make bench          build and run the benchmarks
# make test-sanitize  the whole test suite built with AddressSanitizer and UBSan
# make fuzz           each fuzz target for FUZZ_SECONDS (default 600) from its seed corpus
# make deb            the Debian package tarvik_VERSION_ARCH.deb in the build folder
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# Debian packages that building and running the window need (xdg-utils opens its help).
RUN_PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libelf-dev xdg-utils

# Everything else the whole build needs: the tests and the benchmarks; from dpkg-dev on they
# are for the package, the manual pages, the metadata, the menu entry's MIME types and the
# line traces and their checks, and the AVR tool chain the example Makefile of docs/examples
# is built with.
PACKAGES := $(RUN_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev \
            dpkg-dev file lintian man-db groff-base appstream desktop-file-utils shared-mime-info \
            sigrok-cli gcc-avr avr-libc binutils-avr

# What the fuzz build needs besides: clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps run-deps fuzz-deps install-packages configure build test run bench install deb clean \
        test-sanitize fuzz

all: build

deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(PACKAGES)"

run-deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(RUN_PACKAGES)"

fuzz-deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(PACKAGES) $(FUZZ_PACKAGES)"

install-packages:
	@missing=""; for p in $(LIST); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

# The whole build: a build folder that `make run` set up without the tests and the
# benchmarks is configured again with them.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || \
	    grep -qE '^TARVIK_BUILD_(TESTS|BENCH):BOOL=OFF$$' $(BUILD_DIR)/CMakeCache.txt; then \
	    echo cmake -S . -B $(BUILD_DIR) -G Ninja -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON $(CMAKE_FLAGS); \
	    cmake -S . -B $(BUILD_DIR) -G Ninja -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Only the window and what it links; a new build folder leaves out the tests and the
# benchmarks, whose packages the window does not need. A folder set up by `make test`
# stays as it is.
run: run-deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja \
	    -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tarvik
	$(BUILD_DIR)/app/tarvik --simulate

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# PREFIX (default /usr/local) is where the program, its user guide, its menu entry and its
# icon go; DESTDIR stages them for a package.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package, built by CPack from what `make install` puts under /usr.
deb: build
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/tarvik_*.deb

# Leak checking is on: what Qt and fontconfig keep for the life of the process stays
# reachable and is not reported, so any leak found is one of ours.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	@[ -f $(SANITIZE_DIR)/build.ninja ] || cmake -S . -B $(SANITIZE_DIR) -G Ninja \
	    -DTARVIK_SANITIZE=ON -DTARVIK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz: fuzz-deps
	@[ -f $(FUZZ_DIR)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja \
	    -DTARVIK_FUZZ=ON -DTARVIK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_DIR=$(FUZZ_DIR) bash fuzz/run-all

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
