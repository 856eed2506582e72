# appstreamcli validate --strict on the metainfo: it fails on anything above a
# pedantic note. Two notes are let through, and only these:
#   - "games" is not a top-level domain AppStream knows, so it doubts the
#     reverse-DNS id (cid-maybe-not-rdns);
#   - AppStream 0.16 (Debian 12) does not know <developer id=...><name>, which
#     later versions want instead of <developer_name> (unknown-tag). Any other
#     unknown tag is still a fault.
#   cmake -DAPPSTREAMCLI=<appstreamcli> -DMETAINFO=<file> -P CheckMetainfo.cmake
set(newer_tags developer)

execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --strict
                        --override=cid-maybe-not-rdns=pedantic,unknown-tag=pedantic
                        ${METAINFO}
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
