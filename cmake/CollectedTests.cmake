# Tests found from their files at configure time, so that a new test needs
# no list anywhere: COMMAND (pytest's collection) writes one line a test to
# MANIFEST, and the lines come back in OUT. A changed or new file among
# SOURCES makes the next build configure again; a collection that fails
# fails the configure, saying which tests it could not collect.
#
#   spindart_collect_tests(OUT WHAT "the browser cases" MANIFEST FILE
#                          SOURCES GLOB... COMMAND ARG...)
function(spindart_collect_tests out)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "WHAT;MANIFEST" "SOURCES;COMMAND")
    file(GLOB sources CONFIGURE_DEPENDS ${arg_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
    file(REMOVE ${arg_MANIFEST})
    execute_process(COMMAND ${arg_COMMAND}
                    RESULT_VARIABLE collected OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT collected EQUAL 0 OR NOT EXISTS ${arg_MANIFEST})
        message(FATAL_ERROR "pytest could not collect ${arg_WHAT}:\n${output}")
    endif()
    file(STRINGS ${arg_MANIFEST} lines)
    set(${out} ${lines} PARENT_SCOPE)
endfunction()
