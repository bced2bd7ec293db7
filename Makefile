# The two set-up commands: `make run` plays the show, `make test` runs every test.
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
FUZZ_RUNS ?= 1000000
FUZZ_JOBS ?= 3
JOBS ?= $(shell nproc)
PACKAGES := $(shell grep -v '^\#' packages.txt)

.PHONY: run test deps configure build bench fuzz

run: build
	./$(BUILD)/host/glimbor

test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBOR_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DGLIMBOR_SANITIZE=ON -DGLIMBOR_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Installs what is missing (as root), or names the one command that would.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | \
	  grep -q 'install ok installed' || echo $$p; done); \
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

# Every benchmark program, then one table of what they and the whole headless show measured.
bench: build
	cmake --build $(BUILD) --target bench_all -j $(JOBS)
	rm -f $(BUILD)/bench/table.txt
	for b in $(BUILD)/bench/bench_*; do \
	  GLIMBOR_BENCH_TABLE=$(abspath $(BUILD))/bench/table.txt $$b || exit 1; done
	scripts/bench_table.sh $(BUILD) $(BUILD)/bench/table.txt

# The reader fuzzers (clang 14, ASan + UBSan + libFuzzer): FUZZ_RUNS executions per target.
fuzz: deps
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run_fuzzers.sh $(BUILD_FUZZ) $(FUZZ_RUNS)
