# What a game site or a static host takes: spindart-VERSION-web.zip, the
# page's folder with index.html at its root, dated by SOURCE_DATE_EPOCH
# where the build has one (scripts/web-zip.py).
find_program(SPINDART_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(SPINDART_WEB_ZIP ${CMAKE_BINARY_DIR}/spindart-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${SPINDART_WEB_ZIP}
    COMMAND ${SPINDART_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/web-zip.py
            ${CMAKE_BINARY_DIR}/site ${SPINDART_WEB_ZIP}
    DEPENDS spindart_site ${CMAKE_BINARY_DIR}/site/spindart-worker.js
            ${PROJECT_SOURCE_DIR}/scripts/web-zip.py
    COMMENT "The page's zip for game sites"
    VERBATIM)
add_custom_target(spindart_web_zip ALL DEPENDS ${SPINDART_WEB_ZIP})
