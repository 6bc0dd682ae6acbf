# Front door: `make run`, `make test`, `make bench`. Every target installs missing
# packages first, then configures and builds with CMake and Ninja.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 10
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= 2
# `make install` puts the programs into $(PREFIX)/bin, the help page into
# $(PREFIX)/share/tripora, the desktop entry and icon into share/applications and
# share/icons/hicolor; DESTDIR stages the whole tree below another root.
PREFIX ?= $(HOME)/.local
DESTDIR ?=

.PHONY: all deps configure build test bench fuzz run install clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: CMakeLists.txt | deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz

# The parsers of outside input under libFuzzer for a short while (clang build).
fuzz: deps
	@[ -f $(FUZZ_DIR)/build.ninja ] || cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRIPORA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz -j $(JOBS)
	@scripts/fuzz-smoke $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: build
	@cmake --build $(BUILD_DIR) --target bench -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# `make run ZOOM=3` draws the screen three times as large (clamped to what fits).
run: build
	@scripts/run-tripora $(BUILD_DIR) $(if $(ZOOM),--zoom $(ZOOM))

install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tripora tripora-device tripora-content tripora-shell tripora-sync TPDevice TPToday TPDesktop tripora_icons
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
