# Two entry points for a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-sanitize bench fuzz screenshots package package-check clean \
        firmware flash sketch \
        windows-deps windows windows-package windows-package-check windows-check windows-test

all: build

deps:
	bash scripts/install-deps.sh

# CI (CI=true) builds with warnings as errors.
WERROR = $(if $(filter true,$(CI)),-DLUMO_WERROR=ON,-DLUMO_WERROR=OFF)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only the editor itself: the tests, benchmarks and the rest wait for
# `make build` or `make test`.
run: configure
	@echo "== building the editor (target lumo) in $(BUILD)/"
	cmake --build $(BUILD) -j$(JOBS) --target lumo
	@echo "== starting $(BUILD)/bin/lumo"
	./$(BUILD)/bin/lumo

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS=-DLUMO_SANITIZE=ON

# A libFuzzer target (FUZZ_TARGET: rtf_reader, whole_path or board_receiver)
# for FUZZ_SECONDS, built with clang in build-fuzz. It starts from its corpus
# in fuzz/ and, for the RTF targets, the test documents; what it finds goes to
# a scratch folder, and only the inputs that reach new code are merged into
# the corpus. The board's receiver reads serial frames, not documents: it has
# a corpus and a dictionary of its own.
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?= rtf_reader
FUZZ_BOARD = $(filter board_receiver,$(FUZZ_TARGET))
FUZZ_CORPUS = fuzz/corpus$(if $(filter whole_path,$(FUZZ_TARGET)),-whole-path)$(if $(FUZZ_BOARD),-board-receiver)
FUZZ_DICT = $(if $(FUZZ_BOARD),fuzz/board.dict,fuzz/rtf.dict)
FUZZ_SEEDS = $(if $(FUZZ_BOARD),,fuzz/corpus tests/platform/data)
fuzz: deps
	cmake -S . -B build-fuzz -DLUMO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j$(JOBS) --target fuzz_$(FUZZ_TARGET)
	mkdir -p $(FUZZ_CORPUS) build-fuzz/new-$(FUZZ_TARGET)
	LSAN_OPTIONS=suppressions=fuzz/lsan.supp ./build-fuzz/bin/fuzz_$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -dict=$(FUZZ_DICT) \
	  -artifact_prefix=build-fuzz/ build-fuzz/new-$(FUZZ_TARGET) $(FUZZ_CORPUS) $(FUZZ_SEEDS)
	LSAN_OPTIONS=suppressions=fuzz/lsan.supp ./build-fuzz/bin/fuzz_$(FUZZ_TARGET) -merge=1 -max_len=4096 $(FUZZ_CORPUS) build-fuzz/new-$(FUZZ_TARGET)

# The board's firmware for COLUMNS dot columns (6 to 180, default 126), with
# Debian's gcc-avr; no Qt. The image goes to $(BUILD)/firmware/.
COLUMNS ?= 126
BRIGHTNESS ?= 100
firmware:
	bash scripts/install-deps.sh --firmware
	$(MAKE) -C firmware firmware BUILD=$(abspath $(BUILD))/firmware COLUMNS=$(COLUMNS) BRIGHTNESS=$(BRIGHTNESS)

# Writes it into an Arduino through its bootloader: BOARD=nano, nano-old
# (the bootloader before 2018), uno or promini; PORT=/dev/ttyUSB0.
flash:
	bash scripts/install-deps.sh --firmware
	$(MAKE) -C firmware flash BUILD=$(abspath $(BUILD))/firmware COLUMNS=$(COLUMNS) BRIGHTNESS=$(BRIGHTNESS)

# The same firmware as a sketch folder for the Arduino IDE.
sketch:
	$(MAKE) -C firmware sketch BUILD=$(abspath $(BUILD))/firmware

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

# The Debian package, built by CPack into $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs the package on this machine with apt, tries it, and removes it
# again (needs root); not part of `make test`.
package-check: package
	bash scripts/check-package.sh $(BUILD)

# Pictures of the forms in docs/, taken under Xvfb.
screenshots: configure
	bash scripts/screenshots.sh $(BUILD)

# Windows, cross-built here with Debian's MinGW-w64 and a Qt for Windows built
# once from Debian's Qt sources into ~/.cache/lumo-windows (the first run
# takes hours on two cores). Not part of `make test` nor of CI.
WINDOWS_BUILD ?= build-windows
windows-deps:
	bash scripts/windows/install-deps.sh

# lumo.exe and lumo-cli.exe with their DLLs and plugins in $(WINDOWS_BUILD)/deploy/Lumo.
windows: windows-deps configure
	JOBS=$(JOBS) bash scripts/windows/build.sh $(BUILD) $(WINDOWS_BUILD)

# The NSIS installer and the portable zip, in $(WINDOWS_BUILD).
windows-package: windows
	bash scripts/windows/package.sh $(WINDOWS_BUILD)

# Installs the installer under Wine, checks what it installed, uninstalls it
# and checks that nothing is left.
windows-package-check: windows-package
	bash scripts/windows/check-installer.sh $(WINDOWS_BUILD)/lumo-$$(sed -n 's/^project(Lumo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-setup.exe $(WINDOWS_BUILD)/deploy/Lumo

# The Windows programs used under Wine in Xvfb as a person uses them (the
# screenshots stay in $(WINDOWS_BUILD)/check-window), and lumo-cli.exe encode
# against Linux's on every RTF file of the tests' corpora.
windows-check: windows
	cmake --build $(BUILD) --parallel $(JOBS) --target lumo-cli lumo_find_frames
	bash scripts/windows/check-window.sh $(BUILD) $(WINDOWS_BUILD) $(WINDOWS_BUILD)/check-window
	bash scripts/windows/check-encode.sh $(BUILD) $(WINDOWS_BUILD)

# The test suite built for Windows and run under Wine in Xvfb.
windows-test: windows-deps configure
	JOBS=$(JOBS) bash scripts/windows/build.sh $(BUILD) $(WINDOWS_BUILD) --tests
	bash scripts/windows/test.sh $(WINDOWS_BUILD) "$$(bash scripts/windows/build-qt.sh)"

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz $(WINDOWS_BUILD)
