# The two set-up commands: `make run` plays the show, `make test` runs every test.
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_WEB ?= build-web
# The web build's cache: libxmp for WebAssembly and the emscripten build tree.
WEB_WORK ?= build-web-work
FUZZ_RUNS ?= 1000000
FUZZ_JOBS ?= 3
# Runs per pacing of the picture-against-sound measurement in make bench, and where each ends
# (the show ends at 195.9 s: all of it).
AV_SYNC_RUNS ?= 1
AV_SYNC_UNTIL ?= 196
JOBS ?= $(shell nproc)
PACKAGES := $(shell grep -v '^\#' packages.txt)

.PHONY: run test deps configure build bench fuzz web web-test-setup

run: build
	./$(BUILD)/host/glimbor

test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBOR_BENCH=ON \
	  -DGLIMBOR_WEB_PAGE=$(abspath $(BUILD_WEB))
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) web web-test-setup
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DGLIMBOR_SANITIZE=ON -DGLIMBOR_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Installs what is missing (as root), or names the one command that would. A package counts as
# there when an installed package provides it (a Node.js build that carries its own npm).
deps:
	@provided=$$(dpkg-query -W -f='$${db:Status-Abbrev}|$${Package}, $${Provides}\n' 2>/dev/null | \
	  sed -n 's/^ii *|//p' | sed -E 's/ *\([^)]*\)//g' | tr ',' '\n' | tr -d ' '); \
	missing=$$(for p in $(PACKAGES); do echo "$$provided" | grep -qxF "$$p" || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "sudo apt-get install -y" $$missing; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every benchmark program, then one table of what they and the whole headless show measured;
# then the whole show recorded in each form; then picture against sound in the window, measured
# from outside, for each pacing; last the web page under a throttled processor
# (bench/web_load.mjs) and its vga look (bench/web_look.mjs).
bench: build web web-test-setup
	cmake --build $(BUILD) --target bench_all -j $(JOBS)
	rm -f $(BUILD)/bench/table.txt
	for b in $(BUILD)/bench/bench_*; do \
	  GLIMBOR_BENCH_TABLE=$(abspath $(BUILD))/bench/table.txt $$b || exit 1; done
	scripts/bench_table.sh $(BUILD) $(BUILD)/bench/table.txt
	bench/record_bench.sh $(BUILD)
	for m in exact vsync blend; do \
	  bench/av_sync.sh $(BUILD)/host/glimbor --pacing $$m --until $(AV_SYNC_UNTIL) --runs $(AV_SYNC_RUNS) \
	    --probe $(BUILD)/tests/av_sync_probe || exit 1; done
	node bench/web_load.mjs $(BUILD_WEB) $$(command -v chromium)
	node bench/web_look.mjs $(BUILD_WEB) $$(command -v chromium)

# The show as a static web page in $(BUILD_WEB): the core and host/web compiled with emscripten,
# with libxmp built for WebAssembly from Debian's source package (kept in $(WEB_WORK)).
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
web: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --target fontgen modgen glimbor -j $(JOBS)
	$(EMSCRIPTEN_ENV) JOBS=$(JOBS) host/web/libxmp_wasm.sh $(WEB_WORK)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_WORK)/cmake -DCMAKE_BUILD_TYPE=Release \
	  -DGLIMBOR_LIBXMP_WASM=$(abspath $(WEB_WORK))/libxmp -DGLIMBOR_HOST_TOOLS=$(abspath $(BUILD)) \
	  -DGLIMBOR_WEB_OUTPUT=$(abspath $(BUILD_WEB)) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_WORK)/cmake -j $(JOBS)

# The page's test drives Debian's Chromium with playwright-core, at the version in the lock file.
web-test-setup:
	npm ci --no-audit --no-fund --loglevel=error

# The reader fuzzers (clang 14, ASan + UBSan + libFuzzer): FUZZ_RUNS executions per target.
fuzz: deps
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run_fuzzers.sh $(BUILD_FUZZ) $(FUZZ_RUNS)
