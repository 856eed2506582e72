# What a Windows player downloads, built beside spindart.exe by every Windows
# build (scripts/windows-package.sh):
#   spindart-VERSION-windows-x64.zip        the game to unpack and play
#   spindart-VERSION-windows-x64-setup.exe  the installer
# Their dates are the last commit's (SOURCE_DATE_EPOCH when set), so the same
# commit gives the same bytes.
# (Cached, so the tests' folders see them too.)
set(SPINDART_ZIP ${PROJECT_BINARY_DIR}/spindart-${PROJECT_VERSION}-windows-x64.zip
    CACHE INTERNAL "The portable zip")
set(SPINDART_SETUP ${PROJECT_BINARY_DIR}/spindart-${PROJECT_VERSION}-windows-x64-setup.exe
    CACHE INTERNAL "The installer")
set(SPINDART_WINDOWS_ICON ${PROJECT_BINARY_DIR}/win32/resources/spindart.ico
    CACHE INTERNAL "The icon drawn from the SVG")

add_custom_command(
    OUTPUT ${SPINDART_ZIP} ${SPINDART_SETUP}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-package.sh
            $<TARGET_FILE:spindart> ${SPINDART_WINDOWS_ICON} ${PROJECT_VERSION} ${PROJECT_BINARY_DIR}
    DEPENDS spindart
            ${PROJECT_SOURCE_DIR}/scripts/windows-package.sh
            ${PROJECT_SOURCE_DIR}/data/windows/spindart.nsi
            ${PROJECT_SOURCE_DIR}/data/windows/README.txt.in
            ${PROJECT_SOURCE_DIR}/LICENSE
    COMMENT "Packing the Windows zip and installer"
    VERBATIM)
add_custom_target(windows_package ALL DEPENDS ${SPINDART_ZIP} ${SPINDART_SETUP})
