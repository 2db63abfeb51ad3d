# cpack -G DEB in a build folder: the Debian package game-of-life, with the three programs and
# what they install. scripts/package.sh makes it from a build of its own, configured the way
# Debian builds packages (LIFE_GAMES_DIR=games, dpkg-buildflags' hardening flags). Its
# dependencies are the libraries dpkg-shlibdeps finds, plus the font torus_life links to; it
# recommends libdecor's plugin, without which SDL's windows on a Wayland desktop that leaves
# the decorations to its clients (GNOME) have no title bar and no close button, and which
# Debian's libdecor-0-0 only recommends. Its times are the release's, so that the same sources
# make the same package byte for byte.
set(CPACK_PACKAGE_NAME ${LIFE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Game of Life developers <life@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Conway's Game of Life: full-screen game, editor and pattern converter")
set(CPACK_PACKAGE_DESCRIPTION "Three programs around Conway's Game of Life (B3/S23), which advance one\n\
generation per press of the Right key:\n\
 - torus_life, a full-screen SDL2 game on a world that wraps around its\n\
   edges, which saves its grid to map.txt;\n\
 - bounded_life, an SDL2 editor window on a world with dead borders,\n\
   which loads niveau.txt and traces every event on its terminal;\n\
 - life_convert, a command-line converter between RLE and plaintext\n\
   pattern files and the games' own files.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION ${life_package_section})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-roboto-unhinted)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
# Stripped as Debian strips: the debug symbols and the sections nobody needs at run time.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_sections.cmake)
# The time of every member of the package, and of the package's own archive: the release's,
# the changelog's first entry, as Debian's tools take SOURCE_DATE_EPOCH from it, unless the
# environment sets one. CPack reads SOURCE_DATE_EPOCH from its environment, which the project
# config file (read by cpack before it packs) sets.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/deb/changelog life_release_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" life_release_time "${life_release_trailer}")
execute_process(COMMAND date -u -d "${life_release_time}" +%s OUTPUT_VARIABLE life_release_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT life_release_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "data/deb/changelog's first entry has no time date reads: ${life_release_trailer}")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackReleaseTime.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")
    set(ENV{SOURCE_DATE_EPOCH} ${life_release_epoch})
endif()
")
include(CPack)

# The version is said once, in the project() line; the changelog and the metainfo's releases
# must start with it, or the package would describe another version than it holds.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/deb/changelog life_changelog_top LIMIT_COUNT 1)
if(NOT life_changelog_top MATCHES "^${LIFE_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/deb/changelog does not start with ${LIFE_PACKAGE_NAME} (${PROJECT_VERSION})")
endif()
file(GLOB life_metainfo_files ${PROJECT_SOURCE_DIR}/data/*.metainfo.xml)
foreach(file ${life_metainfo_files})
    file(STRINGS ${file} life_first_release REGEX "<release " LIMIT_COUNT 1)
    if(NOT life_first_release MATCHES "version=\"${PROJECT_VERSION}\"")
        message(FATAL_ERROR "${file}: the first release is not ${PROJECT_VERSION}")
    endif()
endforeach()
