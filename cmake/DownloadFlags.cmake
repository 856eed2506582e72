# The compiler's flags for what players download (the presets release,
# windows-package and their -repro twins name this file as
# CMAKE_PROJECT_INCLUDE_BEFORE, so it runs before project() enables the
# language and its flags are the cache's, as if given with -D).
#
# The same commit gives the same bytes whatever folder builds it: the
# compiler writes neither the source folder's path nor the build folder's
# into the program. The build folder's map comes last, so it wins for the
# files inside it (the build folder lies inside the source folder).
#
# With SPINDART_DPKG_BUILDFLAGS (the Debian package), Debian's own flags
# come first, read from dpkg-buildflags at every configure, with the
# hardening that DEB_BUILD_MAINT_OPTIONS asks for (the preset sets it).
# dpkg-buildflags maps the folder it runs in, so it runs in the source
# folder, whichever folder cmake was started from.
set(spindart_cxx_flags "")
if(SPINDART_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND dpkg-buildflags --get ${kind}
                        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                        OUTPUT_VARIABLE spindart_${kind}
                        OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(spindart_cxx_flags "${spindart_CPPFLAGS} ${spindart_CXXFLAGS} ")
    set(CMAKE_EXE_LINKER_FLAGS "${spindart_LDFLAGS}" CACHE STRING
        "Flags used by the linker during all build types (dpkg-buildflags)" FORCE)
    unset(spindart_CPPFLAGS)
    unset(spindart_CXXFLAGS)
    unset(spindart_LDFLAGS)
endif()
string(APPEND spindart_cxx_flags
       "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
set(CMAKE_CXX_FLAGS "${spindart_cxx_flags}" CACHE STRING
    "Flags used by the CXX compiler during all build types (cmake/DownloadFlags.cmake)" FORCE)
unset(spindart_cxx_flags)
