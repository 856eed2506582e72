# Run by CPack on the staged files before it builds the package: CPack strips
# the program already, and this also drops the compiler's .comment section,
# as Debian's own packaging tools do.
file(GLOB_RECURSE programs
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/spindart
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/spindart)
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_STRIP_COMMAND} --remove-section=.comment ${program}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not strip ${program}")
    endif()
endforeach()
