# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Debian's source packages the browser build compiles (md4c, which make fuzz
# compiles too), fetched by scripts/install-deps web and fuzz, kept out of
# the tree and shared by every build.
KESTAVIN_SOURCES ?= $(if $(XDG_CACHE_HOME),$(XDG_CACHE_HOME),$(HOME)/.cache)/kestavin/sources
export KESTAVIN_SOURCES

# The builds' own makes (cmake --build) say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory
# Qt needs a UTF-8 locale and says so at every start where there is none (a
# bare system's root shell): there the program and the tests take C.UTF-8's
# character set.
ifneq ($(shell locale charmap 2>/dev/null),UTF-8)
export LC_CTYPE := C.UTF-8
endif

.PHONY: all deps run-deps test-deps bench-deps fuzz-deps web-deps configure build run test bench package clean fuzz soak memcheck

all: build

# Package groups (scripts/packages-<group>.txt): `deps` installs every group,
# `run-deps` what the program needs, `test-deps` that and what the tests need
# (the browser tests' engines and the browser build among them, so that the
# test build is configured with every tool it needs already there),
# `bench-deps`, `fuzz-deps` and `web-deps` what `make bench`, `make fuzz`
# and `make web` need.
deps:
	@scripts/install-deps
run-deps:
	@scripts/install-deps run
test-deps:
	@scripts/install-deps run package test web
bench-deps:
	@scripts/install-deps run bench
fuzz-deps:
	@scripts/install-deps run fuzz
web-deps:
	@scripts/install-deps run web

configure: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAVIN_WERROR=ON -DKESTAVIN_TESTS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and kestavin-frames alone: no test packages, no test programs.
# A build folder that has the tests configured keeps them.
run: run-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAVIN_WERROR=ON \
		$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKESTAVIN_TESTS=OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kestavin kestavin-frames
	@scripts/with-runtime-folder $(BUILD)/ui/kestavin

# The suite, then the whole suite again built with AddressSanitizer,
# UndefinedBehaviorSanitizer (float-to-int overflow included: every pixel is
# a truncated float) and LeakSanitizer. tests/sanitizer/lsan.supp lets pass
# only what system libraries keep for the life of the process. The e2e
# tests (the built program under Xvfb, the install, the package) run in the
# first pass only: under the sanitizers they would double the time and add
# no code that the window tests do not run there already. Nor are their
# programs built for it: the sanitizer build makes the target
# sanitizer_tests (CMakeLists.txt), all but those, and its CTest leaves out
# the e2e tests and the stand-ins GoogleTest lists for the e2e programs it
# did not build (test_e2e*_NOT_BUILT).
SANITIZE_BUILD ?= build-asan
SANITIZERS ?= address,undefined,float-cast-overflow
SANITIZER_SKIPS = ^e2e[.]|^test_e2e.*_NOT_BUILT$$
# The sanitizers put the same checks in at -O1 as at -O2, and their reports
# need only line tables (-g1: every frame, inlined ones too, with its file
# and line): at -O2 -g the sanitizer build takes three quarters longer. The
# first pass tests the program as it is built, -O2 -g.
SANITIZE_FLAGS ?= -O1 -g1 -DNDEBUG
# Qt 6.8 (Debian 13) asks the desktop portal over D-Bus for the desktop's
# settings when its X11 platform starts and, when no portal answers, never
# frees that call: a leak of Qt's whose stacks LeakSanitizer cannot follow
# out of Qt, so no suppression can name it. The tests use no portal.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	QT_NO_XDG_DESKTOP_PORTAL=1

# Each phase is timed (scripts/timed); the table comes at the end. A test
# run that wrote into the user's home fails (scripts/home-untouched).
TIMES = $(BUILD)/phase-times.txt
test:
	@mkdir -p $(BUILD) && rm -f $(TIMES)
	@scripts/timed $(TIMES) "packages" -- $(MAKE) --no-print-directory test-deps
	@scripts/timed $(TIMES) "build" -- $(MAKE) --no-print-directory build
	@scripts/timed $(TIMES) "browser build" -- $(MAKE) --no-print-directory web
	@scripts/timed $(TIMES) "tests" -- scripts/home-untouched sh -c 'cd $(BUILD) && ctest --output-on-failure -j $(JOBS); \
		status=$$?; $(CURDIR)/scripts/skipped .; exit $$status'
	@scripts/timed $(TIMES) "sanitizer build" -- sh -c 'cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_FLAGS)" -DKESTAVIN_SANITIZE=$(SANITIZERS) -DKESTAVIN_WERROR=ON \
		-DKESTAVIN_WEB_TESTS=OFF >/dev/null && \
		cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target sanitizer_tests'
	@scripts/timed $(TIMES) "sanitizer tests" -- scripts/home-untouched sh -c 'cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) \
		-E "$(SANITIZER_SKIPS)"; status=$$?; $(CURDIR)/scripts/skipped .; exit $$status'
	@scripts/timed --report $(TIMES)

# libFuzzer on the form-definition and help-file readers, FUZZ_SECONDS each
# (clang). New inputs collect in $(FUZZ_BUILD)/corpus; a crash leaves its
# input in $(FUZZ_BUILD)/artifacts and stops the target.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = form_definition help_file

fuzz: fuzz-deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_C_COMPILER=clang -DKESTAVIN_MD4C_SOURCE=$(KESTAVIN_SOURCES)/md4c \
		-DKESTAVIN_FUZZ=ON -DKESTAVIN_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	@for f in $(FUZZERS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/artifacts && \
		$(FUZZ_BUILD)/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=5 -max_len=65536 \
			-print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$f- \
			$(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

# The long runs: 30 million timer events, every one drawn, and the real
# window under Xvfb for SOAK_SECONDS with a click every 50 ms, side by side.
SOAK_SECONDS ?= 600
soak: build
	@scripts/soak $(BUILD) $(SOAK_SECONDS)

# valgrind memcheck on start-up, 100 frames and quit, on the X11 platform.
memcheck: build
	@scripts/memcheck $(BUILD)

# Google Benchmark on one timer event's work against its floor (a memset of
# the bitmap) and against QPainter, the help's heaviest topics opened in its
# window (bench/HelpBench.cpp), then the whole program under Xvfb against
# its raw X11 floor, MEASURE_ROUNDS rounds of MEASURE_SECONDS each. A Release
# build of its own; GCC 12 warns falsely about std::string at -O3
# (-Wrestrict), so warnings do not stop this build.
BENCH_BUILD ?= build-release
MEASURE_SECONDS ?= 10
MEASURE_ROUNDS ?= 5
bench: bench-deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTAVIN_BENCH=ON -DKESTAVIN_TESTS=OFF \
		-DKESTAVIN_WERROR=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target kestavin_bench kestavin kestavin_shm_floor kestavin_counted \
		kestavin_help_bench
	$(BENCH_BUILD)/bench/kestavin_bench
	$(BENCH_BUILD)/bench/kestavin_help_bench
	@scripts/measure-program $(BENCH_BUILD)/ui/kestavin $(BENCH_BUILD)/bench/kestavin_shm_floor \
		$(BENCH_BUILD)/bench/kestavin_counted $(MEASURE_SECONDS) $(MEASURE_ROUNDS)
	@$(MAKE) --no-print-directory bench-web

# A Debian package of the program, its help, menu entry and icons:
# $(BUILD)/kestavin_<version>_<arch>.deb
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)

# --- web build ------------------------------------------------------
# The browser build (vcl/web, web/): $(WEB_BUILD)/site/ for a web server and
# $(WEB_BUILD)/kestavin.html, one file that runs offline. Debian's Emscripten
# brings its system libraries prebuilt, so a first build compiles only ours.
# Its JavaScript parts need Debian's node-acorn, which a node that is not
# Debian's own finds through NODE_PATH.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
.PHONY: web bench-web
web: web-deps
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DKESTAVIN_BACKEND=web -DCMAKE_BUILD_TYPE=Release \
		-DKESTAVIN_WERROR=ON -DKESTAVIN_MD4C_SOURCE=$(KESTAVIN_SOURCES)/md4c >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page in each engine of the browser tests, one after the other
# (Chromium and Firefox ESR headless, WebKitGTK's MiniBrowser on a private
# Xvfb): timer events per second, the CPU of the browser's processes against
# a floor page, MEASURE_ROUNDS rounds of MEASURE_SECONDS each, and the
# WebAssembly frame against the native one ($(BENCH_BUILD)'s benchmark,
# configured as bench configures it if it is not yet); then all engines in
# one table; and the help's heaviest topics opened (bench/web/help.mjs).
# A missing engine, or one that does not start, fails the run once the
# others have been measured.
WEB_BENCH_ENGINES = chromium firefox webkit
bench-web: web bench-deps
	@[ -f $(BENCH_BUILD)/CMakeCache.txt ] || cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTAVIN_BENCH=ON \
		-DKESTAVIN_TESTS=OFF -DKESTAVIN_WERROR=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target kestavin_bench
	@rm -rf $(WEB_BUILD)/bench && mkdir -p $(WEB_BUILD)/bench
	@status=0; for engine in $(WEB_BENCH_ENGINES); do \
		display=; [ $$engine = webkit ] && display="scripts/with-xvfb --"; \
		$$display node bench/web/measure.mjs --engine $$engine --site $(WEB_BUILD)/site \
			--native $(BENCH_BUILD)/bench/kestavin_bench --seconds $(MEASURE_SECONDS) --rounds $(MEASURE_ROUNDS) \
			--out $(WEB_BUILD)/bench/$$engine.json || status=1; \
		$$display node bench/web/help.mjs --engine $$engine --site $(WEB_BUILD)/site \
			--out $(WEB_BUILD)/bench/$$engine-help.json || status=1; \
	done; \
	node bench/web/measure.mjs --report $(foreach e,$(WEB_BENCH_ENGINES),$(WEB_BUILD)/bench/$(e).json) || status=1; \
	node bench/web/help.mjs --report $(foreach e,$(WEB_BENCH_ENGINES),$(WEB_BUILD)/bench/$(e)-help.json) || status=1; \
	exit $$status
# --- end web build ---
