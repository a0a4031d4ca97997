# Molvane Calc: the commands of the README. Each target installs what is
# missing, configures with CMake + Ninja and builds.
.PHONY: all deps test bench fuzz fuzz-check run format clean web-deps web-build web-test

# Parallel jobs: one per core, but no more than one per 2 GB of memory, so
# a build never runs the machine out of memory (say JOBS=N to choose).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/^MemTotal:/ { print int($$2 / 2097152) }' /proc/meminfo); \
  [ "$${m:-0}" -ge 1 ] || m=1; echo $$(( n < m ? n : m )))
# A build whose compiler the kernel killed says so, with the hint to lower JOBS.
BUILD := ./scripts/cmake-build
# Clones at other paths share the compiler cache: paths inside the checkout
# are hashed relative to it and the working directory is left out of the
# hash, so a fresh clone (as CI makes) reuses what another clone compiled.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
FUZZ_SECONDS ?= 120
TEST_DIR := build/test
# One optimized configuration serves the program and the benchmarks: one build
# folder and one compiler-cache population, so the program a user runs, the
# benchmarks and every measurement are the same binaries.
RELEASE_DIR := build/release
RELEASE_CONFIG := -DCMAKE_BUILD_TYPE=Release -DMOLVANE_TESTS=OFF -DMOLVANE_BENCH=ON
FUZZ_DIR := build/fuzz
FUZZ_CHECK_DIR := build/fuzz-check

all: test

deps:
	@./scripts/install-deps

# Debug build under AddressSanitizer and UndefinedBehaviorSanitizer; every
# test through CTest. The page is built first so that the program the tests
# start shows it rather than its placeholder. The fuzz targets are compiled
# with clang as well (fuzz-check), so code that only GCC accepts fails here.
test: deps
	@if [ -f $(WEB_DIR)/package.json ]; then $(MAKE) --no-print-directory web-build; fi
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DMOLVANE_SANITIZE=ON -DMOLVANE_TESTS=ON >/dev/null
	@$(BUILD) $(JOBS) $(TEST_DIR)
	@$(MAKE) --no-print-directory fuzz-check
	@cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory web-test

# Release build of the benchmarks; run them with build/release/bench/<name>.
bench: deps
	@if [ -f $(WEB_DIR)/package.json ]; then $(MAKE) --no-print-directory web-build; fi
	@cmake -S . -B $(RELEASE_DIR) -G Ninja $(RELEASE_CONFIG) >/dev/null
	@$(BUILD) $(JOBS) $(RELEASE_DIR)
	@echo "benchmarks built in $(RELEASE_DIR)/bench"

# The fuzz targets and the libraries they link, compiled once with clang and
# linked with libFuzzer, unoptimized, uninstrumented and never run: the
# cheapest build that meets what only clang refuses. Nothing else is built.
fuzz-check: deps
	@CXX=clang++-19 cmake -S . -B $(FUZZ_CHECK_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DMOLVANE_TESTS=OFF -DMOLVANE_FUZZ=ON \
	  -DMOLVANE_FUZZ_INSTRUMENT=OFF >/dev/null
	@$(BUILD) $(JOBS) $(FUZZ_CHECK_DIR) --target fuzz_targets

# libFuzzer targets built with clang, each run for FUZZ_SECONDS over a copy of
# its seed corpus, with the dictionary beside the corpus (<corpus>.dict) when
# there is one.
fuzz: deps
	@CXX=clang++-19 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMOLVANE_TESTS=OFF -DMOLVANE_FUZZ=ON >/dev/null
	@$(BUILD) $(JOBS) $(FUZZ_DIR) --target fuzz_targets
	@set -e; while IFS='|' read -r target corpus; do \
	  [ -n "$$target" ] || continue; \
	  work=$(FUZZ_DIR)/corpus/$$target; mkdir -p $$work; \
	  if [ -d "$$corpus" ]; then cp -r "$$corpus"/. $$work/; fi; \
	  dict=; if [ -f "$$corpus.dict" ]; then dict=-dict=$$corpus.dict; fi; \
	  echo "fuzz: $$target for $(FUZZ_SECONDS)s"; \
	  $(FUZZ_DIR)/$$(find $(FUZZ_DIR) -name $$target -type f -executable -printf '%P\n' | head -n1) \
	    -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/ $$dict $$work; \
	done < $(FUZZ_DIR)/fuzz_targets.txt

# The page: npm packages (only when missing or the lock file changed), the
# build into apps/calc/web/dist, its unit tests and its browser tests.
WEB_DIR := apps/calc/web
web-deps:
	@cd $(WEB_DIR) && if [ ! -f node_modules/.package-lock.json ] || \
	  [ package-lock.json -nt node_modules/.package-lock.json ]; then npm ci --no-audit --no-fund; fi

web-build: web-deps
	@cd $(WEB_DIR) && npm run --silent build

web-test: web-build
	@cd $(WEB_DIR) && npx vitest run && \
	  MOLVANE_CALC_BRIDGE=$${MOLVANE_CALC_BRIDGE:-$(CURDIR)/$(TEST_DIR)/apps/calc/shell/calc-bridge} node tests/browser/run.mjs

# The program with the page embedded, from the same release configuration as
# the benchmarks (only the program's own target is built); the page is built
# first when its sources exist.
run: deps
	@if [ -f $(WEB_DIR)/package.json ]; then $(MAKE) --no-print-directory web-build; fi
	@cmake -S . -B $(RELEASE_DIR) -G Ninja $(RELEASE_CONFIG) >/dev/null
	@$(BUILD) $(JOBS) $(RELEASE_DIR) --target molvane-calc
	@$(RELEASE_DIR)/apps/calc/shell/molvane-calc

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
