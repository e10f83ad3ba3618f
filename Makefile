# Set-up in one command each: `make run` builds and starts layrun, `make test`
# builds and runs every test. Both install missing build packages first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: run run-folder run-pixsmith run-pixedit test test-sanitize bench window-figures window-recording build deps clean \
	install deb readme-pictures \
	web serve test-web

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# layrun and the picture tools run in $(BUILD)/run, the data path B: being
# that folder: the picture libraries, the title picture and the demo layout
# and sequence are copied there only where missing, since a user may have
# changed one there with the tools, and the user's layouts and settings stay
# there.
run-folder: build
	mkdir -p $(BUILD)/run
	@for f in $(BUILD)/pictures/*.pic $(BUILD)/samples/layrun.ttl $(BUILD)/samples/DEMO*.*; do \
	  t="$(BUILD)/run/$${f##*/}"; \
	  if [ ! -e "$$t" ]; then echo "cp $$f $$t"; cp "$$f" "$$t" || exit 1; fi; \
	done

run: run-folder
	cd $(BUILD)/run && ../layrun $(ARGS)

run-pixsmith run-pixedit: run-folder
	cd $(BUILD)/run && ../$(@:run-%=%) $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLAYRUN_SANITIZE=ON -DLAYRUN_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Installs into PREFIX (default /usr/local): the programs, the samples, the
# desktop entry, the icon and the manual pages.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/layrun_VERSION_ARCH.deb of what `make install`
# installs, under /usr (cmake/package.cmake).
deb: build
	cd $(BUILD) && cpack -G DEB

# Copies the pictures and recordings that the build makes for the README into docs/.
readme-pictures: build
	cp $(BUILD)/docs/*.png $(BUILD)/docs/*.gif docs/

bench: build
	./$(BUILD)/bench/layrun_bench

# The window's start, memory, threads, pointer motion and Fastest run beside
# a bare SDL2 window, under Xvfb (figures for the README's performance notes).
window-figures: build
	@scripts/install-deps.sh xvfb xdotool
	bench/window/figures.sh $(BUILD)

# What recording the screen costs the window: the demo at Fast for ten
# minutes beside the same run recorded (figures for the README).
window-recording: build
	@scripts/install-deps.sh xvfb xdotool python3-pil
	bench/window/recording.sh $(BUILD)

# layrun in the browser, built with Debian's emscripten into $(WEB_BUILD):
# the page index.html, layrun.js and layrun.wasm, and the data package
# layrun.data with the sample files, which come from the native build in
# $(BUILD), made first. `make serve` serves the page on this machine;
# `make test-web` plays the browser test's scripts in headless Chromium.
WEB_BUILD ?= build-web
PORT ?= 8000
# Debian's emscripten runs on the system's Node, which looks for Debian's
# Node modules only where this says.
WEB_ENV = NODE_PATH=/usr/share/nodejs

web: deps
	@scripts/install-web-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target layrun pictures title demo
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DLAYRUN_SAMPLES_FROM=$(abspath $(BUILD))
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	@echo "layrun in the browser: open http://127.0.0.1:$(PORT)/ (Ctrl+C stops the server)"
	cd $(WEB_BUILD) && python3 -m http.server --bind 127.0.0.1 $(PORT)

test-web: web
	@scripts/install-web-deps.sh test
	web/tests/run.sh $(BUILD) $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)

# Fuzzing: builds the libFuzzer targets of fuzz/ with clang in $(FUZZ_BUILD)
# and runs each for FUZZ_SECONDS on a working copy of its corpus; fails on
# any finding (see fuzz/run.sh).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# FUZZ_RUNS=N: each target for N executions instead of a time.
FUZZ_RUNS ?=
.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLAYRUN_FUZZ=ON -DLAYRUN_TESTS=OFF -DLAYRUN_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) fuzz/run.sh $(FUZZ_BUILD)
