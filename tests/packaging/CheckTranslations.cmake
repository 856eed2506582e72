# Extracts the translatable texts of the templates afresh, as po/POTFILES lists
# them, and checks the committed template po/spindart.pot and every catalogue
# of po/LINGUAS against them: the template must hold exactly those texts (a
# new language starts from it), and each catalogue must be well-formed and
# translate each of them, with nothing fuzzy and nothing left over from texts
# that are gone.
#   cmake -DSOURCE_DIR=<top> -DWORK_DIR=<scratch> -DITS_DIR=<.../gettext/its>
#         -P CheckTranslations.cmake
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(its_data_dir ${ITS_DIR} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env GETTEXTDATADIRS=${its_data_dir}
                        ${XGETTEXT} --files-from=po/POTFILES --from-code=UTF-8
                        -o ${WORK_DIR}/spindart.pot
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/spindart.pot)
    message(FATAL_ERROR "xgettext failed: ${error}")
endif()
file(STRINGS ${WORK_DIR}/spindart.pot msgids REGEX "^msgid \".")
list(LENGTH msgids count)
# The menu entry has four texts and the metainfo more: an extraction that finds
# fewer has lost its rules, and would pass any catalogue.
if(count LESS 8)
    message(FATAL_ERROR "only ${count} texts extracted from the templates")
endif()

set(failures 0)
# The committed template against the fresh one, both ways; a text in one and
# not the other means make update-po was not run after the templates changed.
set(pot ${SOURCE_DIR}/po/spindart.pot)
foreach(pair "${pot};${WORK_DIR}/spindart.pot" "${WORK_DIR}/spindart.pot;${pot}")
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${pair}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "po/spindart.pot is not the templates' texts (make update-po):\n${out}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/po/LINGUAS linguas REGEX "^[^#]")
string(REGEX REPLACE "[ \t]+" ";" linguas "${linguas}")
if(NOT linguas)
    message(FATAL_ERROR "po/LINGUAS names no language")
endif()
foreach(lang IN LISTS linguas)
    set(po ${SOURCE_DIR}/po/${lang}.po)
    execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${po}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message("${lang}: ${out}")
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${po} does not compile")
        math(EXPR failures "${failures} + 1")
    endif()
    # msgcmp: each text of the template has a translation in the catalogue
    # (untranslated and fuzzy ones count as missing).
    execute_process(COMMAND ${MSGCMP} ${po} ${WORK_DIR}/spindart.pot
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${po} does not translate every text of the templates:\n${out}")
        math(EXPR failures "${failures} + 1")
    endif()
    # And the other way round: no translation of a text the templates dropped.
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${WORK_DIR}/spindart.pot ${po}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${po} has texts the templates no longer have:\n${out}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures} translation problem(s)")
endif()
