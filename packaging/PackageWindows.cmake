# `cpack` in the Windows build folder makes a ZIP for a person without a compiler: the stripped
# vorlin-desktop.exe, README.md and LICENSE in one folder that may be unpacked anywhere; the program
# keeps its settings file beside itself, in that folder.
#
# Component "program" is what travels. Nothing else of the build (the tests, GoogleTest) is
# installed, and the ZIP takes only that component whatever else may come to install something.

install(TARGETS vorlin-desktop RUNTIME DESTINATION . COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT program)

set(CPACK_PACKAGE_NAME vorlin-desktop)
set(CPACK_PACKAGE_VENDOR "The Vorlin Desktop developers")
set(CPACK_PACKAGE_FILE_NAME "vorlin-desktop-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
# A ZIP opens in Explorer without further programs.
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
# The linker keeps the symbols' names; what a user downloads does not need them.
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)
# Unpacking makes one folder, named as the ZIP, rather than spilling files.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
