# appstreamcli validate --strict on the metainfo: it fails on anything above a
# pedantic note. The notes let through, and why, are in cmake/AppStream.cmake;
# of the unknown tags, only <developer>'s.
#   cmake -DAPPSTREAMCLI=<appstreamcli> -DMETAINFO=<file> -P CheckMetainfo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/AppStream.cmake)
set(newer_tags developer)

execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --strict
                        --override=${APPSTREAM_SEVERITIES} ${METAINFO}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate --strict failed: ${result}")
endif()

string(REGEX MATCHALL "unknown-tag [^ \n]+" unknown "${out}")
list(TRANSFORM unknown REPLACE "^unknown-tag " "")
list(REMOVE_ITEM unknown ${newer_tags})
if(unknown)
    message(FATAL_ERROR "tags AppStream does not know: ${unknown}")
endif()
