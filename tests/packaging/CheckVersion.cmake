# One version everywhere: the build's (CMake's project version, which the
# package takes too), the newest release of the metainfo, the newest entry of
# the Debian changelog, the manual page's header and what the program says to
# --version, and the newest release in NEWS.md. The newest release, the
# changelog entry, the manual page and NEWS.md also carry one date.
#   cmake -DVERSION=<x.y.z> -DMETAINFO=<file> -DCHANGELOG=<file> -DMANPAGE=<file>
#         -DNEWS=<NEWS.md> -DPROGRAM=<spindart> -P CheckVersion.cmake

set(failures 0)
macro(expect what version date)
    message("${what}: ${version} ${date}")
    if(NOT "${version}" STREQUAL "${VERSION}")
        message(SEND_ERROR "${what} gives version '${version}', the build ${VERSION}")
        math(EXPR failures "${failures} + 1")
    endif()
    if(NOT "${date}" STREQUAL "" AND NOT "${date}" STREQUAL "${release_date}")
        message(SEND_ERROR "${what} is dated ${date}, the newest release ${release_date}")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

# AppStream lists releases newest first; check that the first one is the newest.
file(READ ${METAINFO} metainfo)
string(REGEX MATCHALL "<release [^>]*version=\"[^\"]+\"[^>]*date=\"[^\"]+\"" releases "${metainfo}")
if(NOT releases)
    message(FATAL_ERROR "${METAINFO} lists no release with a version and a date")
endif()
list(GET releases 0 newest)
string(REGEX REPLACE ".*version=\"([^\"]+)\".*" "\\1" release_version "${newest}")
string(REGEX REPLACE ".*date=\"([^\"]+)\".*" "\\1" release_date "${newest}")
foreach(release IN LISTS releases)
    string(REGEX REPLACE ".*version=\"([^\"]+)\".*" "\\1" other "${release}")
    if(other VERSION_GREATER release_version)
        message(SEND_ERROR "the metainfo lists ${other} after ${release_version}: newest first")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
expect("metainfo, newest release" "${release_version}" "")

# spindart (1.1.0) unstable; urgency=medium ... -- Name <mail>  Tue, 15 Dec 2026 ...
file(READ ${CHANGELOG} changelog)
string(REGEX MATCH "^spindart \\(([^)]+)\\)" _ "${changelog}")
set(changelog_version "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) " _ "${changelog}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month 0${month})
endif()
set(day ${CMAKE_MATCH_1})
if(day LESS 10)
    set(day 0${day})
endif()
expect("debian/changelog, newest entry" "${changelog_version}" "${CMAKE_MATCH_3}-${month}-${day}")

# .TH SPINDART 6 "2026-12-15" "Spindart 1.1.0" "Games"
file(STRINGS ${MANPAGE} th REGEX "^\\.TH ")
string(REGEX MATCH "^\\.TH [^ ]+ 6 \"([^\"]+)\" \"Spindart ([^\"]+)\"" _ "${th}")
expect("manual page" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")

# ## 1.2.0 (2026-12-17), newest first, as for the metainfo.
file(STRINGS ${NEWS} news REGEX "^## ")
if(NOT news)
    message(SEND_ERROR "${NEWS} has no release heading (## x.y.z (yyyy-mm-dd))")
    math(EXPR failures "${failures} + 1")
else()
    set(previous "")
    foreach(heading IN LISTS news)
        if(NOT heading MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
            message(SEND_ERROR "${NEWS}: '${heading}' is not '## x.y.z (yyyy-mm-dd)'")
            math(EXPR failures "${failures} + 1")
        elseif(previous AND CMAKE_MATCH_1 VERSION_GREATER_EQUAL previous)
            message(SEND_ERROR "NEWS.md lists ${CMAKE_MATCH_1} after ${previous}: newest first"
                               " (${NEWS})")
            math(EXPR failures "${failures} + 1")
        elseif(NOT previous)
            expect("NEWS.md, newest release" "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
        endif()
        set(previous "${CMAKE_MATCH_1}")
    endforeach()
endif()

# Offscreen, so that this runs without a display; a program that opened its
# window instead of answering is stopped by the timeout.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        ${PROGRAM} --version
                TIMEOUT 10
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(SEND_ERROR "spindart --version: exit status ${result}; ${error}")
    math(EXPR failures "${failures} + 1")
elseif(NOT out MATCHES "^spindart ([^\n ]+)\n$")
    message(SEND_ERROR "spindart --version printed '${out}', not 'spindart <version>'")
    math(EXPR failures "${failures} + 1")
else()
    expect("spindart --version" "${CMAKE_MATCH_1}" "")
endif()

if(failures)
    message(FATAL_ERROR "${failures} version problem(s)")
endif()
