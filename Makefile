# The project's interface: thin targets over CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all demo check check-asan bench fuzz-smoke tools clean format install uninstall package web

all:
	@scripts/ensure-tools build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: all
	@scripts/demo $(BUILD)/bin

check:
	@scripts/ensure-tools build test package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target all tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --no-tests=error

check-asan:
	@scripts/ensure-tools build test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target all tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --no-tests=error

# The programs, their manual pages and the documents under $(DESTDIR)$(PREFIX); uninstall removes them.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: all
	@scripts/uninstall $(BUILD) "$(DESTDIR)$(PREFIX)"

# A Debian package of the same files under /usr, in $(BUILD)/.
package: all
	@scripts/ensure-tools build package
	cd $(BUILD) && cpack -G DEB

bench: all
	@scripts/bench $(BUILD)

# The page: the four programs in WebAssembly (Emscripten) behind one file, $(BUILD)/web/index.html.
web:
	@scripts/ensure-tools web
	@web/build.sh $(BUILD) $(JOBS)

fuzz-smoke:
	@scripts/ensure-tools build fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_FUZZ=ON -DKV_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER=clang++-14 '-DCMAKE_CXX_FLAGS_DEBUG=-g -O1'
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz-smoke $(FUZZ_BUILD)

format:
	find mfprint mfconv raster rfconv rfprint tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
