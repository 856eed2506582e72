# What this machine's AppStream asks of the metainfo, by its version.
# Sets APPSTREAM_VERSION, and APPSTREAM_SEVERITIES for
# appstreamcli validate --override=...: the notes counted as pedantic ones,
# which --strict lets through; only these, each for its reason.
#   - cid-maybe-not-rdns: "games" is not a top-level domain AppStream knows,
#     so it doubts the reverse-DNS id.
#   - unknown-tag: AppStream 0.16 (Debian 12) does not know
#     <developer id=...><name>, which later versions want instead of
#     <developer_name>. tests/packaging/CheckMetainfo.cmake still fails on
#     any other unknown tag.
#   - url-homepage-missing, from AppStream 1.0 (Debian 13) on: Spindart has
#     no web site, and an address made up to please the validator would be
#     worse than none. AppStream 0.16 refuses an override of a tag it does
#     not know, so only 1.0 and later are given it.
# Include it with APPSTREAMCLI set, at configure time or in a script.
execute_process(COMMAND ${APPSTREAMCLI} --version OUTPUT_VARIABLE APPSTREAM_VERSION
                RESULT_VARIABLE appstream_result)
if(NOT appstream_result EQUAL 0)
    message(FATAL_ERROR "${APPSTREAMCLI} --version failed: ${appstream_result}")
endif()
string(REGEX MATCH "[0-9]+(\\.[0-9]+)+" APPSTREAM_VERSION "${APPSTREAM_VERSION}")
set(APPSTREAM_SEVERITIES cid-maybe-not-rdns=pedantic,unknown-tag=pedantic)
if(APPSTREAM_VERSION VERSION_GREATER_EQUAL 1.0)
    string(APPEND APPSTREAM_SEVERITIES ,url-homepage-missing=pedantic)
endif()
unset(appstream_result)
