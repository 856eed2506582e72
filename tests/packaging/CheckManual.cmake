# The manual page describes the command line as the program has it: every
# option that spindart --help lists is in the OPTIONS section, and the exit
# statuses it gives are the program's (0 after --help, 2 for an option
# nobody knows, with the message on standard error).
#   cmake -DMANPAGE=<spindart.6> -DPROGRAM=<spindart> -P CheckManual.cmake

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

# Offscreen, so that this runs without a display; the timeout stops a program
# that opened its window instead of answering.
macro(spindart)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} ${ARGN}
                    TIMEOUT 10 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endmacro()

spindart(--help)
if(NOT status EQUAL 0)
    fail("spindart --help: exit status ${status}, not 0")
endif()
# Option lines of the help: two spaces, then the option words.
string(REGEX MATCHALL "\n  +-[^ ,\n]+(, --[^ ,\n]+)?" listed "${out}")
if(NOT listed)
    fail("spindart --help lists no options:\n${out}")
endif()

file(READ ${MANPAGE} manual)
# The OPTIONS section alone: up to the next .SH.
string(FIND "${manual}" "\n.SH OPTIONS\n" start)
set(options "")
if(start EQUAL -1)
    fail("the manual has no OPTIONS section")
else()
    math(EXPR start "${start} + 13")
    string(SUBSTRING "${manual}" ${start} -1 options)
    string(FIND "${options}" "\n.SH " end)
    string(SUBSTRING "${options}" 0 ${end} options)
    set(options "\n${options}")
endif()
# The manual writes a dash as \-.
string(REPLACE "\\-" "-" options "${options}")
foreach(line IN LISTS listed)
    string(REGEX MATCHALL "-[-A-Za-z]+" names "${line}")
    foreach(name IN LISTS names)
        if(NOT options MATCHES "\n\\.B[IR]? ([^\n]* )?${name}[ \n]")
            fail("the manual's OPTIONS do not describe ${name}, which --help lists")
        else()
            message("${name}: in --help and in the manual")
        endif()
    endforeach()
endforeach()

spindart(--no-such-option)
if(NOT status EQUAL 2)
    fail("spindart --no-such-option: exit status ${status}, not 2 as the manual says")
elseif(err STREQUAL "")
    fail("spindart --no-such-option: nothing on standard error")
endif()
if(NOT manual MATCHES "\\.B 2\n")
    fail("the manual gives no exit status 2")
endif()

if(failures)
    message(FATAL_ERROR "${failures} manual page problem(s)")
endif()
