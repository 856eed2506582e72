# Windows, 64-bit, from Debian: MinGW-w64's posix-thread compilers (the
# win32-thread ones have no std::thread or std::mutex), everything linked
# statically so the program imports only Windows' own DLLs, and no time
# stamp or build path in the binary, so two builds come out the same.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The source folder's path, as the compiler would write it into the debug
# information and into assertions, becomes ".".
get_filename_component(spindart_source ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${spindart_source}=.")
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${spindart_source}=.")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Test programs run under Wine, in the build's own prefix, on its own X
# server (scripts/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${spindart_source}/scripts/wine-run.sh)
