# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the Debian package takes
# component "system", installed under /usr, where the tarball takes the portable component "program".
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL system)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    # A package's files are laid from the root, not in a folder named as the tarball.
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
