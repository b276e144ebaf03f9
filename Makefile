# The README's commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
export WINC_REGISTRY_DIR := $(CURDIR)/$(BUILD)/registry
export R_LIBS := $(CURDIR)/$(BUILD)/rlib
export LANG := C.UTF-8

.PHONY: all deps build build-asan build-tree build-asan-tree test demo bench clean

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

test: deps
	@JOBS=$(JOBS) scripts/run-tests.sh $(BUILD) $(ASAN_BUILD)

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/install-deps.sh bench
	@scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
