# Refreshes the template po/spindart.pot from the English texts of the menu
# entry and the metainfo (po/POTFILES), and brings each catalogue of
# po/LINGUAS in step with it: new texts come in untranslated, changed ones
# fuzzy. A language named in po/LINGUAS that has no catalogue yet gets one,
# made from the template with every text untranslated. Needs only CMake and
# gettext, no configured build:
#   cmake -P cmake/UpdatePo.cmake        (what make update-po runs)
# When no text changed, the template keeps its old date, so that the run
# leaves the tree as it was.
cmake_minimum_required(VERSION 3.25)
get_filename_component(top ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(po_dir ${top}/po)
find_program(XGETTEXT xgettext)
find_program(MSGMERGE msgmerge)
find_program(MSGINIT msginit)
if(NOT XGETTEXT OR NOT MSGMERGE OR NOT MSGINIT)
    message(FATAL_ERROR "xgettext, msgmerge or msginit is missing: install gettext")
endif()

# The version, from the project() line of the top CMakeLists.txt.
file(STRINGS ${top}/CMakeLists.txt project_line REGEX "^project\\(Spindart VERSION")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
set(version ${CMAKE_MATCH_1})
if(NOT version)
    message(FATAL_ERROR "no version in ${top}/CMakeLists.txt")
endif()

# xgettext finds the rules for what in a metainfo file is translatable (ITS)
# itself: AppStream's copy in /usr/share/gettext/its when the appstream
# package is there, as the build uses, or else gettext's own, which reads
# this metainfo the same way.
set(fresh ${po_dir}/spindart.pot.new)
execute_process(COMMAND ${XGETTEXT} --files-from=po/POTFILES --from-code=UTF-8
                        --add-comments --no-wrap --package-name=spindart
                        --package-version=${version}
                        --msgid-bugs-address=spindart@users.noreply.invalid -o ${fresh}
                WORKING_DIRECTORY ${top} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${fresh})
    message(FATAL_ERROR "xgettext failed")
endif()

function(without_date file out)
    file(STRINGS ${file} lines REGEX "^[^\"]|^\"[^P]|^\"P[^O]")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()
set(pot ${po_dir}/spindart.pot)
if(EXISTS ${pot})
    without_date(${pot} old)
    without_date(${fresh} new)
endif()
if(EXISTS ${pot} AND old STREQUAL new)
    file(REMOVE ${fresh})
    message(STATUS "po/spindart.pot: no text changed")
else()
    file(RENAME ${fresh} ${pot})
    message(STATUS "po/spindart.pot: refreshed")
endif()

file(STRINGS ${po_dir}/LINGUAS linguas REGEX "^[^#]")
string(REGEX REPLACE "[ \t]+" ";" linguas "${linguas}")
foreach(lang IN LISTS linguas)
    if(NOT EXISTS ${po_dir}/${lang}.po)
        execute_process(COMMAND ${MSGINIT} --no-translator --no-wrap --locale=${lang}.UTF-8
                                --input=${pot} --output-file=${po_dir}/${lang}.po
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "msginit could not start po/${lang}.po")
        endif()
        # msginit takes the charset from the locale, which the machine may
        # not have; the templates and the catalogues are UTF-8.
        file(READ ${po_dir}/${lang}.po text)
        string(REPLACE "charset=ASCII" "charset=UTF-8" text "${text}")
        file(WRITE ${po_dir}/${lang}.po "${text}")
        message(STATUS "po/${lang}.po: new, every text untranslated")
        continue()
    endif()
    execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-wrap
                            ${po_dir}/${lang}.po ${pot}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "msgmerge failed on po/${lang}.po")
    endif()
    message(STATUS "po/${lang}.po: in step with the template")
endforeach()
