# Front door: `make test` builds every tree and runs every test; `make demo`
# packs the sample product (built into build/product) into dist/Setup.exe
# and runs it under Wine (without a display: under Xvfb, installed by the
# driver, with a screenshot).
# Both install what is missing with apt-get first (Debian packages only);
# once everything is there they call no package manager.

SHELL := /bin/bash
BUILD := build
DIST := dist
JOBS ?= $(shell nproc)
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=Release -DSETUPKIT_WERROR=ON

# Everything the two commands need, as "probe:Debian package". A probe is a
# command looked up on PATH, or an absolute path that the package installs
# (Debian's wine64 puts no wine64 on PATH: its loader is /usr/lib/wine/wine64;
# ImageMagick is looked for by its own file name: a "convert" on PATH may be
# another program). apt-get runs only when a probe fails, so an installed
# machine works offline. libdeflate-dev is for `make bench` only (an anchor
# of the decoder's table); nothing else uses it. python3-yaml and
# python3-jsonschema are for one test only: the package manager's manifests
# that setupkit pack --winget writes, validated against its schemas.
DEPS := cmake:cmake ninja:ninja-build g++:g++ clang++:clang \
        x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
        i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix \
        x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 \
        i686-w64-mingw32-windres:binutils-mingw-w64-i686 \
        wine:wine /usr/lib/wine/wine64:wine64 Xvfb:xvfb xvfb-run:xvfb xauth:xauth \
        gzip:gzip xz:xz-utils zstd:zstd osslsigncode:osslsigncode openssl:openssl \
        /usr/src/googletest/CMakeLists.txt:googletest \
        /usr/include/gtest/gtest.h:libgtest-dev \
        /usr/include/benchmark/benchmark.h:libbenchmark-dev \
        /usr/include/zlib.h:zlib1g-dev \
        /usr/include/libdeflate.h:libdeflate-dev \
        /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.asan-x86_64.a:libclang-rt-14-dev \
        /usr/bin/convert-im6.q16:imagemagick valgrind:valgrind clang-format:clang-format \
        /usr/bin/python3:python3 /usr/lib/python3/dist-packages/yaml/__init__.py:python3-yaml \
        /usr/lib/python3/dist-packages/jsonschema/__init__.py:python3-jsonschema

.PHONY: all deps native win64 win32 sanitize test test-native test-win64 test-sanitize \
        test-driver check-shared demo bench fuzz dist product clean format format-check

all: native win64 win32 dist

deps:
	@missing=""; \
	for d in $(DEPS); do \
	  probe="$${d%%:*}"; \
	  case "$$probe" in /*) [ -e "$$probe" ] ;; *) command -v "$$probe" >/dev/null 2>&1 ;; esac || \
	    missing="$$missing $${d#*:}"; \
	done; \
	if [ -n "$$missing" ]; then \
	  missing=$$(printf '%s\n' $$missing | sort -u | tr '\n' ' '); \
	  echo "Installing: $$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

$(BUILD)/native/build.ninja: | deps
	cmake -S . -B $(BUILD)/native $(CMAKE_COMMON)
# The Windows trees are cross builds: the setup stubs they link are checked by
# check_stub, a native program built in the native tree before them.
STUB_CHECKER := $(CURDIR)/$(BUILD)/native/tools/check_stub
$(BUILD)/win64/build.ninja: | deps
	cmake -S . -B $(BUILD)/win64 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
	  -DSETUPKIT_STUB_CHECKER=$(STUB_CHECKER)
$(BUILD)/win32/build.ninja: | deps
	cmake -S . -B $(BUILD)/win32 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
	  -DSETUPKIT_STUB_CHECKER=$(STUB_CHECKER)
$(BUILD)/sanitize/build.ninja: | deps
	cmake -S . -B $(BUILD)/sanitize $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DSETUPKIT_SANITIZE=ON -DSETUPKIT_FUZZ=ON

native: $(BUILD)/native/build.ninja
	ninja -C $(BUILD)/native -j $(JOBS)
win64: $(BUILD)/win64/build.ninja $(BUILD)/native/build.ninja
	ninja -C $(BUILD)/native -j $(JOBS) check_stub
	ninja -C $(BUILD)/win64 -j $(JOBS)
win32: $(BUILD)/win32/build.ninja $(BUILD)/native/build.ninja
	ninja -C $(BUILD)/native -j $(JOBS) check_stub
	ninja -C $(BUILD)/win32 -j $(JOBS)
sanitize: $(BUILD)/sanitize/build.ninja
	ninja -C $(BUILD)/sanitize -j $(JOBS)

# The sample product, assembled from samples/product (its text files) and
# the programs built from samples/knotes: xp/ gets the x86_64 build, 9x/ the
# i686 one.
PRODUCT := $(BUILD)/product
product: win64 win32
	@rm -rf $(PRODUCT) && mkdir -p $(PRODUCT)/xp $(PRODUCT)/9x
	@cp -p samples/product/* $(PRODUCT)/
	@cp -p $(BUILD)/win64/samples/knotes/KNotes.exe $(BUILD)/win64/samples/knotes/NotesEd.dll $(PRODUCT)/xp/
	@cp -p $(BUILD)/win32/samples/knotes/KNotes.exe $(BUILD)/win32/samples/knotes/NotesEd.dll $(PRODUCT)/9x/

# Products land in dist/.
dist: native win64 win32 product
	@mkdir -p $(DIST)
	@for f in $(BUILD)/native/tools/setupkit $(BUILD)/win64/tools/setupkit.exe \
	          $(BUILD)/win64/setup/setup-x64.exe $(BUILD)/win32/setup/setup-x86.exe \
	          $(BUILD)/win64/uninstall/uninst-x64.exe $(BUILD)/win32/uninstall/uninst-x86.exe; do \
	  [ -f "$$f" ] && cp "$$f" $(DIST)/ || true; done
	@for f in $(DIST)/setup-x64.exe $(DIST)/setup-x86.exe $(DIST)/uninst-x64.exe $(DIST)/uninst-x86.exe; do \
	  [ -f "$$f" ] && printf '%-24s %8d bytes\n' "$$f" $$(stat -c %s "$$f") || true; done

# The third-party fixtures and the corpus (../shared, or SETUPKIT_SHARED_DIR)
# are the oracles of many tests, which skip without them, each saying so.
# CI always has them beside the checkout: under CI=true their absence fails
# the run at once.
SHARED_DIR = $(or $(SETUPKIT_SHARED_DIR),$(abspath $(CURDIR)/../shared))
check-shared:
	@if [ "$$CI" = true ]; then \
	  for d in fixtures/real fixtures/winget corpus; do \
	    if [ ! -d "$(SHARED_DIR)/$$d" ]; then \
	      echo "CI=true, but $(SHARED_DIR)/$$d is missing: the shared fixtures and corpus must sit beside the checkout (../shared), or SETUPKIT_SHARED_DIR must name them." >&2; \
	      exit 1; \
	    fi; \
	  done; \
	fi

# Each tree's results land in its ctest-results.xml (JUnit), which the
# summary at the end of `make test` counts.
RESULTS := ctest-results.xml
test-native: native dist check-shared
	cd $(BUILD)/native && rm -f $(RESULTS) && ctest --output-on-failure -j $(JOBS) --output-junit $(RESULTS)
test-win64: win64 dist check-shared
	cd $(BUILD)/win64 && rm -f $(RESULTS) && ctest --output-on-failure --output-junit $(RESULTS)
# The real Setup.exe driven from outside under Wine (part of test-win64);
# dialog screenshots land in build/win64/tests/driver/artifacts/.
test-driver: win64 product
	cd $(BUILD)/win64 && ctest --output-on-failure -L driver
test-sanitize: sanitize check-shared
	cd $(BUILD)/sanitize && rm -f $(RESULTS) && \
	  ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --output-junit $(RESULTS)

# Every tree runs even when one fails; the summary says what each counted
# (the i686 tree is only built).
test: deps
	$(MAKE) check-shared
	$(MAKE) format-check
	$(MAKE) dist
	@status=0; \
	$(MAKE) test-native || status=1; \
	$(MAKE) test-sanitize || status=1; \
	$(MAKE) test-win64 || status=1; \
	sh cmake/test-summary.sh $(BUILD) native sanitize win64 || status=1; \
	if [ $$status = 0 ]; then echo "All test suites passed (native, sanitizers, Windows x86_64 under Wine; i686 built)."; fi; \
	exit $$status

demo: dist
	@bash samples/demo.sh

# One table per performance goal (bench/run.sh); the stubs, the sample
# product and the Windows build of the pre-scan bench come from dist.
bench: dist
	@bash bench/run.sh

# One fuzz target for a while: make fuzz FUZZ_TARGET=fuzz_extract FUZZ_MINUTES=30
# (targets: fuzz_extract, fuzz_decode, fuzz_differential, fuzz_pack, fuzz_prescan,
# fuzz_uninstall_data;
# see fuzz/campaign.sh).
FUZZ_TARGET ?= fuzz_extract
FUZZ_MINUTES ?= 10
fuzz: sanitize
	sh fuzz/campaign.sh $(FUZZ_TARGET) $(FUZZ_MINUTES)

clean:
	rm -rf $(BUILD) $(DIST)

# The C++ sources as .clang-format lays them out (every tracked .cpp and .h).
CLANG_FORMAT ?= clang-format
FORMATTED = $(shell git ls-files '*.cpp' '*.h')
format:
	@$(CLANG_FORMAT) -i $(FORMATTED)
# Names each file that is laid out otherwise, and what would change.
format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMATTED) || \
	  { echo "Some files are not laid out as .clang-format says: 'make format' lays them out."; exit 1; }
	@echo "format-check: every C++ file is laid out as .clang-format says"
