# Cross-compiling the programs for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows-build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model's compiler, whose C++ runtime has std::thread and the rest. Every program is
# linked whole (-static: libstdc++, libgcc and winpthread inside the .exe), so that it needs no DLL beyond
# those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(kv_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kv_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${kv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")  # whole and stripped
