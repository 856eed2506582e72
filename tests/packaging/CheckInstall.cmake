# Installs the build into a scratch prefix and checks that the pieces the
# desktop puts together find each other there: the menu entry runs an
# installed program and names an installed icon, AppStream finds the menu
# entry the metainfo launches, and the manual page and the Debian documentation are
# where they belong.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DBINDIR=<bin> -DAPP_ID=<id>
#         -DAPPSTREAMCLI=<appstreamcli> -P CheckInstall.cmake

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
    file(STRINGS ${desktop} lines)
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
if(EXISTS ${share}/metainfo/${APP_ID}.metainfo.xml)
    execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        fail("appstreamcli validate-tree failed:\n${out}")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${failures} install problem(s)")
endif()
