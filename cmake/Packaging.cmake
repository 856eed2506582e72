# The Debian package: `make package` at the top builds Release with
# CMAKE_INSTALL_BINDIR=games, as Debian wants games in /usr/games, and runs
# `cpack -G DEB` in that build directory.
set(CPACK_PACKAGE_NAME spindart)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Spindart developers")
set(CPACK_PACKAGE_CONTACT "The Spindart developers <spindart@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: steer the ship, collect the targets")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_STRIP_COMMAND ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_NAME spindart)
# One build for each Debian release, as Debian versions builds of one release
# for several distributions: 1.2.0~deb12u1 on Debian 12, 1.2.0~deb13u1 on 13.
# The two do not clash, a Debian 12 build upgrades to the 13 one with the
# system, and both stay below a plain 1.2.0. Each needs the libraries of the
# release it was built on (dpkg-shlibdeps below). Elsewhere, no suffix.
cmake_host_system_information(RESULT distro QUERY DISTRIB_ID DISTRIB_VERSION_ID)
list(GET distro 0 distro_id)
list(GET distro 1 distro_release)
if(distro_id STREQUAL "debian" AND distro_release MATCHES "^[0-9]+$")
    set(deb_suffix "~deb${distro_release}u1")
else()
    set(deb_suffix "")
endif()
set(SPINDART_DEB_VERSION "${PROJECT_VERSION}${deb_suffix}" CACHE STRING
    "The Debian package's version")
unset(deb_suffix)
unset(distro)
set(CPACK_DEBIAN_PACKAGE_VERSION ${SPINDART_DEB_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries come from dpkg-shlibdeps. What is loaded at run time is
# named by hand: Qt's X11 plugin (qt6-qpa-plugins) is needed; its Wayland
# plugin (qt6-wayland, a package of its own) lets the game run natively on
# a Wayland desktop instead of through XWayland; SDL is opened only when a
# game pad shows up, and without it the game plays on the keyboard.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The end-of-game message is partly Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, libsdl2-2.0-0, fonts-ipafont-gothic | fonts-noto-cjk")
# The long description; CPack puts the summary above in front of it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Spindart is a small arcade game. You steer a cyan ship over a black
playfield that wraps around at its edges and collect the red targets,
one at a time, for 30 seconds. The ship turns in 15-degree steps and
keeps drifting: there is no friction.

Keys: F2 starts a game, Space fires the thruster, Left and Right turn.
A gamepad works as well.")

include(CPack)
