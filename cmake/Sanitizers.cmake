# Included by tests/CMakeLists.txt in sanitizer builds (SPINDART_SANITIZE=ON):
# every test in every folder below it runs with these sanitizer options and
# with the leak suppressions in lsan.supp, next to this file.
#
# CTest reads the file below before it starts any test, and the environment
# it sets there is inherited by every test process, including programs that
# a test starts itself (the real game under the virtual X server).
set(spindart_sanitizer_options ${CMAKE_CURRENT_BINARY_DIR}/Sanitizers.ctest.cmake)
file(CONFIGURE OUTPUT ${spindart_sanitizer_options} @ONLY CONTENT [[
# Generated from cmake/Sanitizers.cmake.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:report_error_type=1")
set(ENV{LSAN_OPTIONS} "suppressions=@CMAKE_CURRENT_LIST_DIR@/lsan.supp:print_suppressions=0")
# Qt 6.8's leak, not the game's: at start-up on X11 its QGenericUnixServices
# asks the desktop portal over D-Bus for its settings version, and the
# watcher of that call (344 bytes with what hangs off it) is never freed
# when no portal answers, as on the tests' private X server with no session
# bus. Qt's stacks there are too short to suppress by name without also
# hiding leaks of ours, so the query is skipped with Qt's own switch; the
# game uses nothing the portal gives. Qt 6.4 makes no such query.
set(ENV{QT_NO_XDG_DESKTOP_PORTAL} "1")
]])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${spindart_sanitizer_options})
unset(spindart_sanitizer_options)

# Find the GoogleTest cases when CTest runs rather than right after linking,
# so that listing them also runs with the options above.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
