# Two entry points for a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-sanitize bench screenshots clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/bin/lumo

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS=-DLUMO_SANITIZE=ON

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

# Pictures of the forms in docs/, taken under Xvfb.
screenshots: configure
	bash scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
