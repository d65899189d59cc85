# The two set-up commands of the README. Everything else is CMake's: each build folder is one of
# CMakePresets.json's configurations, in the folder named here.
BUILD ?= build
SANITIZED ?= build-asan
FUZZ ?= build-fuzz
WINDOWS ?= build-windows
WEB ?= build-web
JOBS  ?= $(shell nproc)
FUZZ_SECONDS ?= 45

.PHONY: deps test-deps build run test tidy test-sanitized fuzz bench windows test-windows web test-web clean

# What building and running need; the test bench (displays, window managers, Clang) comes with the
# targets that use it.
deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh test

build: deps
	cmake --preset default -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no display here (DISPLAY is not set); run it from a desktop session." >&2; exit 1; fi
	cd $(BUILD) && ./kivo

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory tidy fuzz test-sanitized test-windows test-web

# clang-tidy over src/ with the checks of .clang-tidy, from the build's compile_commands.json.
tidy: test-deps build
	run-clang-tidy-14 -p $(BUILD) -j $(JOBS) -quiet '$(CURDIR)/src/'

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, where a leak fails
# a test too.
test-sanitized: test-deps
	cmake --preset sanitized -B $(SANITIZED)
	cmake --build $(SANITIZED) -j $(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure -j $(JOBS)

# The store's readers under libFuzzer, with the sanitizers, for a bounded time. Clang, for its
# libFuzzer; only the library and the fuzzer are built with it.
fuzz: test-deps
	cmake --preset fuzz -B $(FUZZ)
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_readers
	mkdir -p $(FUZZ)/corpus $(FUZZ)/artifacts
	cd $(FUZZ) && ./fuzz/fuzz_readers -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	    -dict=$(CURDIR)/fuzz/readers.dict -artifact_prefix=artifacts/ corpus

# Measured figures into docs/benchmarks.md; a missed target is reported, never a failure.
bench: test-deps
	cmake --preset bench -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) scripts/web.sh $(WEB)
	KIVO_WEB=$(CURDIR)/$(WEB) bench/run.sh $(BUILD)

# The portable Windows zip, $(WINDOWS)/Kivo-<version>-win64.zip, cross-built here (scripts/windows.sh).
windows: deps
	@JOBS=$(JOBS) scripts/windows.sh $(WINDOWS)

# The Windows build's unit and ui suites under wine, and its road on a private X display, which
# reads the windows with the X tools of $(BUILD).
test-windows: test-deps build
	@JOBS=$(JOBS) scripts/windows.sh test $(WINDOWS) $(CURDIR)/$(BUILD)/tests

# The oracle as a web page: $(WEB)/index.html and what it loads, built with Emscripten (scripts/web.sh).
web: deps
	@JOBS=$(JOBS) scripts/web.sh $(WEB)

# The page's road in headless Chromium, served from 127.0.0.1.
test-web: deps
	@JOBS=$(JOBS) scripts/web.sh test $(WEB)

clean:
	rm -rf $(BUILD) $(SANITIZED) $(FUZZ) $(WINDOWS) $(WEB)
