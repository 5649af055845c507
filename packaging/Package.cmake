# `cpack` in the build folder makes a tarball for a person without a compiler: the stripped program,
# its icon, README, LICENSE and install-desktop-entry.sh in one folder that may be unpacked anywhere.
# `cpack -G DEB` makes the Debian package of component "system" (see CMakeLists.txt beside this),
# vorlin-desktop_<version>-<revision>_<architecture>.deb, for `apt install ./…deb`.

set(CPACK_PACKAGE_NAME vorlin-desktop)
set(CPACK_PACKAGE_VENDOR "The Vorlin Desktop developers")
set(CPACK_PACKAGE_FILE_NAME "vorlin-desktop-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)
# Unpacking makes one folder, named as the tarball, rather than spilling files.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# What differs for the Debian package, read when cpack runs a generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageGenerator.cmake)

# The Debian package. Its dependencies are what dpkg-shlibdeps finds the program linked against
# (Qt's libraries, the C++ library), and what it loads without linking: Qt's own texts in Polish
# (context menus, standard buttons) and the window font.
set(CPACK_DEBIAN_PACKAGE_NAME vorlin-desktop)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORLIN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-dejavu-core")
# The first line is the summary; cpack indents the rest as the control file wants it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "shows the code of each card a serial card reader reads
A small program for a reception desk: it listens to a card reader on a serial
port (2400 bit/s, 8N1) and shows the code of each card laid on it as five
hexadecimal bytes, with the numbers printed on the card in its tooltip. The
interface is Polish.

The port is chosen in Plik > Ustawienia and kept for each user in
~/.config/vorlin-desktop/vorlin-desktop.ini.")
# dpkg's rules for the control files' permissions.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
