# Every PNG icon must be as large as the folder it sits in says, since icon
# themes look it up by that name; the 32 x 32 one, which the window uses too,
# must be a palette image of at most 16 colours with a transparent one.
# ImageMagick's identify reads the PNG headers (IHDR, PLTE, tRNS).
#   cmake -DIDENTIFY=<identify> -DICON_ROOT=<.../icons/hicolor> -DNAME=<icon file name>
#         -P CheckIcons.cmake
cmake_policy(VERSION 3.25) # keep the empty fields of identify's answer in the list

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

# The format, the size, the PNG colour type, the number of palette entries
# and whether a tRNS chunk is there, and the lowest alpha of any pixel (0 when
# some pixel is fully clear). identify says "" for a chunk that is missing.
set(format "%m|%w|%h|%[png:IHDR.color-type-orig]|%[png:PLTE.number_colors]|%[png:tRNS]|%[fx:minima.a]")

foreach(size 32 48 64 128)
    set(png ${ICON_ROOT}/${size}x${size}/apps/${NAME}.png)
    if(NOT EXISTS ${png})
        fail("${png} is missing")
        continue()
    endif()
    execute_process(COMMAND ${IDENTIFY} -format "${format}" png:${png}
                    RESULT_VARIABLE result OUTPUT_VARIABLE info ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT info MATCHES "^PNG\\|")
        fail("${png} is not a PNG: ${info}${error}")
        continue()
    endif()
    string(REPLACE "|" ";" info "${info}")
    list(GET info 1 width)
    list(GET info 2 height)
    list(GET info 3 colour_type)
    list(GET info 4 colours)
    list(GET info 5 trns)
    list(GET info 6 lowest_alpha)
    if(NOT width EQUAL size OR NOT height EQUAL size)
        fail("${png} is ${width} x ${height}, not ${size} x ${size}")
    endif()
    if(size EQUAL 32)
        if(NOT colour_type STREQUAL "3")
            fail("${png} is not a palette image (colour type ${colour_type})")
        elseif(NOT colours MATCHES "^[0-9]+$" OR colours GREATER 16)
            fail("${png} has ${colours} colours, more than 16")
        elseif(NOT trns MATCHES "found" OR NOT lowest_alpha EQUAL 0)
            fail("${png} has no transparent colour (tRNS: '${trns}', lowest alpha ${lowest_alpha})")
        endif()
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures} icon problem(s)")
endif()
