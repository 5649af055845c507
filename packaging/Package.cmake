# `cpack` in the build folder makes a tarball for a person without a compiler: the stripped program,
# its icon, README, LICENSE and install-desktop-entry.sh in one folder that may be unpacked anywhere.

set(CPACK_PACKAGE_NAME vorlin-desktop)
set(CPACK_PACKAGE_VENDOR "The Vorlin Desktop developers")
set(CPACK_PACKAGE_FILE_NAME "vorlin-desktop-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)
# Unpacking makes one folder, named as the tarball, rather than spilling files.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
