# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test test-unit test-e2e test-tsan test-asan format format-check tidy clean install deb

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLF_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)/bin

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-unit: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

test-e2e: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L e2e

# Threaded tests under ThreadSanitizer, in a build of their own. Qt and glib
# come uninstrumented: their internal locking is invisible to the sanitizer,
# so only the tests whose hand-overs it can see run here (tests/tsan.supp).
TSAN_DIR ?= build-tsan
TSAN_TARGETS ?= search_server_tests feeds_cycle_tests indexer_threaded_tests indexer_tests settings_city_tests organizer_subscription_tests search_quick_tests
TSAN_TESTS ?= ResultsServerTest|FeedCycleTest|PublicWeatherRunTest|HttpFetcherTest|ExtractionPipelineTest|DocumentProcessTest|IndexServiceRecoveryTest|IndexServiceControlTest|CrawlerTest|CityLookupTest|CitySearch|SubscriptionTest|SubscribedCalendarShows|QuickSearchTest|QuickSearchWorkerTest
test-tsan: setup
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLF_SANITIZE=thread -DLF_WERROR=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TARGETS)
	@cd $(TSAN_DIR) && QT_NO_GLIB=1 \
		TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Leaks inside uninstrumented system libraries are suppressed (tests/lsan.supp).
ASAN_DIR ?= build-asan
test-asan: setup
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLF_SANITIZE=address,undefined -DLF_WERROR=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && \
		ASAN_OPTIONS="detect_stack_use_after_return=1 check_initialization_order=1" \
		LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp print_suppressions=0" \
		UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
		ctest --output-on-failure -j $(JOBS)

# `make install PREFIX=/usr DESTDIR=/tmp/root`: the program, its data in
# share/lanternfly-desktop, launcher, metadata, icons, manual pages, user unit.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, from a build of its own without tests (build-deb/).
DEB_DIR ?= build-deb
deb: setup
	@cmake -S . -B $(DEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLF_WERROR=ON \
		-DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build $(DEB_DIR) -j $(JOBS)
	@cd $(DEB_DIR) && cpack -G DEB >/dev/null
	@ls $(DEB_DIR)/*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any tracked C++ file that clang-format would change.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The checks of .clang-tidy over the product code (needs a configured build).
tidy: configure
	@bash scripts/tidy.sh $(BUILD_DIR) $(JOBS)

clean:
	@rm -rf $(BUILD_DIR)

# Every fuzz target built with clang (build-fuzz/) and run briefly; a crash,
# leak or hang fails the target (fuzz/README.md).
FUZZ_SECONDS ?= 10
.PHONY: test-fuzz
test-fuzz: setup
	@bash fuzz/build.sh $(JOBS)
	@bash fuzz/run.sh $(FUZZ_SECONDS)
