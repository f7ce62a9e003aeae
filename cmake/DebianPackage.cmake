# The Debian package (cpack -G DEB in the build folder): everything the install rules
# install, below /usr, plus what only a system-wide package has: the machine hive in /etc
# naming writable folders under /var/lib/KelC (made by postinst for the group kelc), the
# report page there, the service unit where systemd looks, and the package's documents.
set(deb_state /var/lib/KelC)
set(deb_doc ${CMAKE_INSTALL_DATADIR}/doc/luvento-editor)

if(LUVENTO_BUILD_UI)
  luvento_install_configured(${PROJECT_SOURCE_DIR}/resources/system.reg.in /etc/KelC
    COMPONENT debian EXCLUDE_FROM_ALL STATE_DIR ${deb_state} REPORT_DIR ${deb_state}/Report)
  luvento_install_configured(${PROJECT_SOURCE_DIR}/resources/KelLuventoEditor@.service.in /lib/systemd/system
    COMPONENT debian EXCLUDE_FROM_ALL STATE_DIR ${deb_state})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/report/ DESTINATION ${deb_state}/Report
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_target(luvento_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${deb_doc} COMPONENT debian EXCLUDE_FROM_ALL)

# One package of every component but the unit a plain install puts below its prefix.
get_cmake_property(components COMPONENTS)
list(REMOVE_ITEM components prefix-service-unit)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME luvento-editor)
set(CPACK_PACKAGE_VENDOR "Luvento editor developers")
set(CPACK_PACKAGE_CONTACT "Luvento editor developers <luvento@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and controller of Luvento LED lighting installations")
set(CPACK_PACKAGE_DESCRIPTION "Sets up and drives Luvento LED boxes (HTTP controllers of room lighting):
projects of installations with their data points, colour sequences, a message
archive, an HTML report and a service without windows with an MQTT gateway.
Includes the companion kelluvento, the box simulator luvento-box-sim and the
crash report program KelCrashReport.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Without the debug information the package is a fraction of the RelWithDebInfo build.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/resources/debian/postinst ${PROJECT_SOURCE_DIR}/resources/debian/postrm
  ${PROJECT_SOURCE_DIR}/resources/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
