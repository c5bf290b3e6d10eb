# The two commands of the README: `make run` and `make test`. Both set up what is missing first.
BUILD    ?= build
TYPE     ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
CCACHE   := $(shell command -v ccache 2>/dev/null)
# A clone in another folder reuses what any other clone compiled.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
GEN_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build run test bench debug fuzz fuzz-seeds clean format

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GEN_ARGS)

configure: deps
	cmake -S . -B $(BUILD) $(GEN_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/QE130 $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQE_BENCH=ON $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
	cmake --build build-bench -j $(JOBS)
	@failed=""; for b in build-bench/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then QT_QPA_PLATFORM=offscreen "$$b" || failed="$$failed $${b##*/}"; fi; \
	done; \
	if [ -n "$$failed" ]; then echo "bench failed:$$failed"; exit 1; fi

# Address, undefined-behaviour and leak checks; any report fails its test (CMakeLists.txt).
debug: deps
	cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
	cmake --build build-debug -j $(JOBS)
	cd build-debug && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The file readers' fuzz targets (clang with libFuzzer).
fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQE_FUZZ=ON $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
	cmake --build build-fuzz -j $(JOBS)

# The seed corpora of the fuzz targets, written by code from the ordinary build.
fuzz-seeds: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target fuzz_seeds
	QT_QPA_PLATFORM=offscreen $(BUILD)/fuzz/fuzz_seeds build-fuzz/seeds

format:
	find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-bench build-debug build-fuzz
