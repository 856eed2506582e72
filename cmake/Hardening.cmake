# Hardened binaries for every build type: position-independent executables,
# relocations resolved at start-up and then made read-only, stack canaries,
# and, in optimised builds, the C library's checked string and I/O calls.
# tests/packaging/check-hardening.sh verifies the result on the program.

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_support_log LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make position-independent executables:\n"
                    "${pie_support_log}")
endif()
# With policy CMP0083 (set by cmake_minimum_required 3.14 and later) this
# compiles with -fPIE and links executables with -pie.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# Read-only relocations are an ELF matter; a Windows program gets its
# address-space layout randomisation and no-execute data from the linker's
# defaults.
if(WIN32)
    # MinGW-w64 keeps the canary's check in libssp, which the driver links
    # when told at link time too.
    add_link_options(-fstack-protector-strong)
else()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# _FORTIFY_SOURCE only works when optimising (glibc warns at -O0), so Debug
# builds go without it. Sanitizer builds go without it too: AddressSanitizer
# checks the same calls more thoroughly, and the checked variants hide them
# from it. -U first, so that a level given in CXXFLAGS does not clash.
if(NOT SPINDART_SANITIZE)
    set(optimised_build $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options($<${optimised_build}:-U_FORTIFY_SOURCE>
                        $<${optimised_build}:-D_FORTIFY_SOURCE=2>)
    unset(optimised_build)
endif()
unset(pie_support_log)
