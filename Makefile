# The README's commands. Each one installs what is missing first.
# At most four: beyond that the tests of this kind of machine mostly wait on
# each other, and their CPU time grows by three quarters for a few seconds less.
JOBS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? n : 4 )))
BUILD := build
ASAN_BUILD := build-asan
M32_BUILD := build-m32
export WINC_REGISTRY_DIR := $(CURDIR)/$(BUILD)/registry
export R_LIBS := $(CURDIR)/$(BUILD)/rlib
export LANG := C.UTF-8

.PHONY: all deps build build-asan build-tree build-asan-tree build-m32-tree test demo bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@$(MAKE) --no-print-directory build-tree

build-asan: deps
	@$(MAKE) --no-print-directory build-asan-tree

# The trees alone, without the dependency check; the test runner times them.
build-tree:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The sanitizer tree builds only what its tests run.
build-asan-tree:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The 32-bit tree: the Dorrin libraries and the tests that need neither R nor
# the stand-in host, unoptimised.
build-m32-tree:
	@cmake -S . -B $(M32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/m32-toolchain.cmake -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(M32_BUILD) -j $(JOBS)

test: deps
	@JOBS=$(JOBS) scripts/run-tests.sh $(BUILD) $(ASAN_BUILD) $(M32_BUILD)

demo: build
	@$(MAKE) --no-print-directory build-m32-tree
	@scripts/demo.sh $(BUILD) $(M32_BUILD)

bench: build
	@scripts/install-deps.sh bench
	@scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(M32_BUILD)
