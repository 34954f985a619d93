# The Debian package, made by CPack from the install rules above, so that the
# package and `make install` come from one list and cannot drift apart.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanternfly-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Lanternfly Desktop developers <lanternfly@users.noreply.github.com>")
set(CPACK_PACKAGE_VENDOR "The Lanternfly Desktop developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop sidebar with clock, weather, news, desktop search and reminders")
set(CPACK_PACKAGE_DESCRIPTION
    "Lanternfly Desktop is a narrow column docked at the right edge of the
screen with a clock, the weather, news headlines, a desktop full-text
search with its own file indexer and result pages in the browser,
upcoming reminders with a calendar, a note and a slideshow of the
user's pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of each version; the changelog names the same.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lanternfly.github.io/)
# Libraries as dpkg-shlibdeps finds them in the binaries; besides them the
# fonts the sidebar draws with and xdg-open for addresses and found files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2, xdg-utils")
# The clock's geometric face, Tahoma's metric twin and the SVG plugin for the
# theme's icon are welcome, not needed: fonts stand in and the PNG icons serve.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, fonts-wine, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "systemd")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
