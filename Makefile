# The project's interface: thin targets over CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# How many jobs build and test at once: JOBS=N, else make's own -jN, else one per core. The CMake builds
# are handed the number themselves, without make's job server in MAKEFLAGS: so `make -j4` and `make JOBS=4`
# both limit them, and their make meets no -j beside the job server.
JOBS       ?= $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(shell nproc 2>/dev/null || echo 2))
CMAKE_BUILD = env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all demo check check-asan check-tsan bench fuzz-smoke tools clean format install uninstall package web \
        windows check-windows

# A plain build installs nothing: a missing tool is named (with the packages to install) and the build
# stops. check, check-asan, fuzz-smoke and package install the Debian packages they miss when run as root.
all:
	@scripts/ensure-tools --name-only build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

# The demo's outputs go into $(BUILD)/demo, which clean removes.
demo: all
	@scripts/demo $(BUILD)/bin $(BUILD)/demo

check:
	@scripts/ensure-tools build test package python
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target all tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --no-tests=error

check-asan:
	@scripts/ensure-tools build test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON
	$(CMAKE_BUILD) $(ASAN_BUILD) -j $(JOBS) --target all tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --no-tests=error

# The test of jobs at once in threads (tests/threads) under ThreadSanitizer, in a build of its own. It runs
# without address randomisation where the system allows it: ThreadSanitizer's fixed memory layout does not
# fit every randomised one that newer kernels give.
NO_ASLR = $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)
check-tsan:
	@scripts/ensure-tools build
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_TSAN=ON '-DCMAKE_CXX_FLAGS_DEBUG=-g -O1'
	$(CMAKE_BUILD) $(TSAN_BUILD) -j $(JOBS) --target threads_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  $(NO_ASLR) ctest --output-on-failure -j $(JOBS) -L threads --no-tests=error

# The programs, their manual pages and the documents under $(DESTDIR)$(PREFIX); uninstall removes them,
# and the folders the install made, from what the build installs (it builds nothing).
install: all
	@scripts/install $(BUILD) "$(DESTDIR)" "$(PREFIX)"

uninstall:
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

# The four programs for 64-bit Windows, cross-compiled with mingw-w64 (each .exe whole, needing no DLL
# beyond Windows' own) into $(BUILD)/windows/, and packed as $(BUILD)/kvfile-<version>-win64.zip.
windows:
	@scripts/ensure-tools windows
	cmake -S . -B $(BUILD)/windows-build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
	$(CMAKE_BUILD) $(BUILD)/windows-build -j $(JOBS)
	@scripts/windows-pack $(BUILD)

# The Windows programs under wine beside the Linux build's: every example and random inputs, every byte of
# the outputs and every message compared, and what only Windows has (tests/windows/check.sh).
check-windows: windows
	@scripts/ensure-tools build test windows-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target all windows_inputs
	@tests/windows/check.sh $(BUILD) $(JOBS)

fuzz-smoke:
	@scripts/ensure-tools build fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_FUZZ=ON -DKV_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER=clang++-14 '-DCMAKE_CXX_FLAGS_DEBUG=-g -O1'
	$(CMAKE_BUILD) $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz-smoke $(FUZZ_BUILD)

format:
	find kvfile programs tests bench fuzz web examples -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
