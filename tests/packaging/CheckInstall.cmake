# Installs the build into a scratch prefix and checks that the pieces the
# desktop puts together find each other there: the menu entry runs an
# installed program and names an installed icon, AppStream finds the menu
# entry the metainfo launches, the manual page and the Debian documentation are
# where they belong, and the menu entry and the metainfo carry the translations
# of every catalogue in po/.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DBINDIR=<bin> -DAPP_ID=<id>
#         -DAPPSTREAMCLI=<appstreamcli> -DMSGCAT=<msgcat> -DPO_DIR=<po>
#         -P CheckInstall.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

set(share ${PREFIX}/share)
foreach(path
        ${BINDIR}/spindart
        share/applications/${APP_ID}.desktop
        share/metainfo/${APP_ID}.metainfo.xml
        share/icons/hicolor/scalable/apps/${APP_ID}.svg
        share/man/man6/spindart.6.gz
        share/doc/spindart/copyright
        share/doc/spindart/changelog.gz)
    if(NOT EXISTS ${PREFIX}/${path})
        fail("${path} is not installed")
    endif()
endforeach()

set(desktop ${share}/applications/${APP_ID}.desktop)
if(EXISTS ${desktop})
    file(STRINGS ${desktop} lines ENCODING UTF-8)
    set(exec "")
    set(icon "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z0-9-]+(\\[[^]]*\\])?)[ \t]*=[ \t]*$")
            fail("the menu entry's key ${CMAKE_MATCH_1} is empty")
        elseif(line MATCHES "^Exec=([^ ]+)")
            set(exec ${CMAKE_MATCH_1})
        elseif(line MATCHES "^Icon=(.+)$")
            set(icon ${CMAKE_MATCH_1})
        endif()
    endforeach()
    # The menu runs Exec through the PATH, so it must be a bare name there.
    if(NOT EXISTS ${PREFIX}/${BINDIR}/${exec} OR IS_DIRECTORY ${PREFIX}/${BINDIR}/${exec})
        fail("the menu entry runs '${exec}', which is not in ${PREFIX}/${BINDIR}")
    endif()
    foreach(size 32x32 48x48 64x64 128x128)
        if(NOT EXISTS ${share}/icons/hicolor/${size}/apps/${icon}.png)
            fail("the menu entry's icon '${icon}' has no ${size} PNG")
        endif()
    endforeach()
endif()

# AppStream's own view of the installed tree: metainfo, menu entry, icons.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/AppStream.cmake)
if(EXISTS ${share}/metainfo/${APP_ID}.metainfo.xml)
    execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net
                            --override=${APPSTREAM_SEVERITIES} ${PREFIX}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        fail("appstreamcli validate-tree failed:\n${out}")
    endif()
endif()

# The translations. Each catalogue's entries say where their text comes from
# (#: data/<template>:<line>); each must show up in the installed file made
# from that template: Key[lang]=text in the menu entry, an element with
# xml:lang="lang" and that text in the metainfo.
set(metainfo ${share}/metainfo/${APP_ID}.metainfo.xml)
file(STRINGS ${PO_DIR}/LINGUAS linguas REGEX "^[^#]")
string(REGEX REPLACE "[ \t]+" ";" linguas "${linguas}")
# The keywords of the menu entry hold semicolons, which CMake's lists would
# split on: they stand in as the unit separator until the texts are used.
string(ASCII 31 semicolon)
foreach(lang IN LISTS linguas)
    # One line for each msgid and msgstr, however long.
    execute_process(COMMAND ${MSGCAT} --no-wrap ${PO_DIR}/${lang}.po
                    RESULT_VARIABLE result OUTPUT_VARIABLE catalogue)
    if(NOT result EQUAL 0)
        fail("msgcat cannot read ${PO_DIR}/${lang}.po")
        continue()
    endif()
    string(REPLACE ";" "${semicolon}" catalogue "${catalogue}")
    string(REPLACE "\n\n" ";" entries "${catalogue}")
    set(checked 0)
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "\nmsgid \"([^\n]+)\"\nmsgstr \"([^\n]+)\"")
            continue() # the header, or an entry not translated yet
        endif()
        string(REPLACE "${semicolon}" ";" english "${CMAKE_MATCH_1}")
        string(REPLACE "${semicolon}" ";" translated "${CMAKE_MATCH_2}")
        math(EXPR checked "${checked} + 1")
        if(entry MATCHES "\\.desktop\\.in:" AND EXISTS ${desktop})
            file(READ ${desktop} text)
            set(text "\n${text}")
            # The key whose English value this is: the untranslated key (no
            # [ll]) on a line of its own. A translation may be the English
            # text itself, as a name often is, so Key[ll]= lines are passed by.
            set(key "")
            set(rest "${text}")
            while(key STREQUAL "")
                string(FIND "${rest}" "=${english}\n" at)
                if(at EQUAL -1)
                    break()
                endif()
                string(SUBSTRING "${rest}" 0 ${at} before)
                string(FIND "${before}" "\n" line_start REVERSE)
                math(EXPR line_start "${line_start} + 1")
                string(SUBSTRING "${before}" ${line_start} -1 name)
                if(NOT name MATCHES "\\[")
                    set(key "${name}")
                endif()
                math(EXPR past "${at} + 1")
                string(SUBSTRING "${rest}" ${past} -1 rest)
            endwhile()
            string(FIND "${text}" "\n${key}[${lang}]=${translated}\n" at)
            if(key STREQUAL "" OR at EQUAL -1)
                fail("the menu entry has no ${key}[${lang}]=${translated} (for '${english}')")
            endif()
        endif()
        if(entry MATCHES "\\.metainfo\\.xml\\.in:" AND EXISTS ${metainfo})
            file(READ ${metainfo} text)
            string(FIND "${text}" " xml:lang=\"${lang}\">${translated}</" at)
            if(at EQUAL -1)
                fail("the metainfo has no xml:lang=\"${lang}\" element with '${translated}'")
            endif()
        endif()
    endforeach()
    message("${lang}: ${checked} translations checked")
    if(checked EQUAL 0)
        fail("${PO_DIR}/${lang}.po translates nothing")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures} install problem(s)")
endif()
