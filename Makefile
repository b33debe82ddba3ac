# Two commands on a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test package test-sanitize test-tsan bench crash-test fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quillory $(ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package of the build folder's program, quillory_<version>_<arch>.deb
# in $(BUILD_DIR) (CPack; dependencies from dpkg-shlibdeps).
package: build
	cmake --build $(BUILD_DIR) --target package

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own folder, without the benchmarks. The first finding fails the test,
# leaks included (the offscreen suite needs no suppressions).
$(SANITIZE_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCH=OFF

test-sanitize: deps $(SANITIZE_DIR)/build.ninja
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The tests that start workers (ctest label `workers`) built with
# ThreadSanitizer in their own folder; the first report fails the test.
# Debian's Qt is not instrumented: tests/tsan.supp names the reports inside
# Qt's own code that TSan cannot see the locking of, each with its reason.
$(TSAN_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUILLORY_TSAN=ON -DQUILLORY_BENCH=OFF

test-tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target quillory_worker_tests
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L workers

# Only the benchmark executables (the folder also holds CMake's *_autogen
# folders); the first failing benchmark fails the target.
bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then \
	    echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; \
	  fi; \
	done

# Writes killed with SIGKILL at random points, each file then checked as
# start-up opens it: CRASH_TRIALS per kind of write (seven kinds);
# CRASH_ARGS adds e.g. --seed N, --max-delay-ms D or --keep.
CRASH_TRIALS ?= 50
crash-test: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/tests/crash/crash_trials --trials-per-op $(CRASH_TRIALS) $(CRASH_ARGS)

# libFuzzer targets for the parsers of outside data, built with clang in their
# own folder; each runs FUZZ_SECONDS on a copy of its seeds (FUZZ_TARGETS
# picks some, e.g. FUZZ_TARGETS="xls xlsx"). Fails on any finding.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
$(FUZZ_DIR)/build.ninja: CMakeLists.txt fuzz/CMakeLists.txt
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLORY_FUZZ=ON -DQUILLORY_TESTS=OFF -DQUILLORY_BENCH=OFF

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) --target fuzz_all -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZ_DIR) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
