# The two set-up commands of the README, and a few more. Each installs what it needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)
PACKAGES   := $(shell grep -v '^\#' tools/debian-packages.txt)
FUZZ_PACKAGES := clang
REGINA_ENV  = LD_LIBRARY_PATH=$(CURDIR)/$(BUILD)

.PHONY: all deps build build-asan demo test unit-test bench fuzz install clean

all: build

# Installs the Debian packages that are missing (as root, or through sudo).
deps:
	@missing=$$(for p in $(PACKAGES) $(EXTRA_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null; \
	fi

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

demo: build
	$(REGINA_ENV) TV_TOUR_OUT=$(CURDIR)/$(BUILD) regina $(CURDIR)/examples/tour.rexx

# The plain build's suites, then the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer (leaks fail a test). The last lines are CTest's summary.
test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(CURDIR)/$(BUILD)

# The fuzz targets of tests/fuzz, built with clang and libFuzzer into their own folder, each
# run for FUZZ_SECONDS (the ordinary test runs only replay their seed inputs).
fuzz:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@bash tests/fuzz/run.sh $(CURDIR)/$(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD) --prefix /usr/local
	ldconfig

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
