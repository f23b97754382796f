# The two set-up commands of the README, and a few more. Each installs what it needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)
PACKAGES   := $(shell grep -v '^\#' tools/debian-packages.txt)
FUZZ_PACKAGES := clang
REGINA_ENV  = LD_LIBRARY_PATH=$(CURDIR)/$(BUILD)

.PHONY: all deps build build-asan demo test unit-test bench fuzz install uninstall deb clean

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

# From a build: everything the Debian package holds, under PREFIX, staged under DESTDIR when
# it is set. CMake lists what it installed in the build folder (without DESTDIR), so
# uninstall removes exactly that (and the folders of ours left empty); give it the same
# DESTDIR.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" = 0 ]; then ldconfig; fi

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | tr '\n' '\0' | xargs -0 rm -f --
	@sed 's|/[^/]*$$||' $(BUILD)/install_manifest.txt | sort -ru | grep -i tolvanes | \
	  while read -r d; do rmdir "$(DESTDIR)$$d" 2>/dev/null; done; true
	@if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" = 0 ]; then ldconfig; fi
	rm -f $(BUILD)/install_manifest.txt

# The Debian package, built by dpkg-buildpackage from debian/ into the folder above this one.
deb: deps
	dpkg-buildpackage -b -uc -us
	lintian --fail-on error ../tolvanes_*.changes

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
