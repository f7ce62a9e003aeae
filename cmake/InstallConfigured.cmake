# Files whose text names installed folders (the machine hive, the desktop entry, the
# service unit) are made when they are installed, from the prefix that install uses
# ("cmake --install --prefix P", or /usr for the package), never from the prefix the build
# was configured with.
#
#   luvento_install_configured(TEMPLATE DESTINATION [COMPONENT C] [EXCLUDE_FROM_ALL]
#                              [STATE_DIR S] [REPORT_DIR R])
#
# The template's @LUVENTO_BIN_DIR@, @LUVENTO_DATA_DIR@, @LUVENTO_STATE_DIR@ and
# @LUVENTO_REPORT_DIR@ become absolute paths below the install prefix; STATE_DIR and
# REPORT_DIR replace the derived ones. The installed file has the template's name without
# ".in".
function(luvento_install_configured template destination)
  cmake_parse_arguments(arg "EXCLUDE_FROM_ALL" "COMPONENT;STATE_DIR;REPORT_DIR" "" ${ARGN})
  get_filename_component(name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(options)
  set(staging "${PROJECT_BINARY_DIR}/install-time/default/${name}")
  if(arg_COMPONENT)
    set(options COMPONENT "${arg_COMPONENT}")
    set(staging "${PROJECT_BINARY_DIR}/install-time/${arg_COMPONENT}/${name}")
  endif()
  if(arg_EXCLUDE_FROM_ALL)
    list(APPEND options EXCLUDE_FROM_ALL)
  endif()
  set(state "${arg_STATE_DIR}")
  if(NOT state)
    set(state "${LUVENTO_STATE_DIR}")
  endif()
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallTimePaths.cmake\")
    luvento_install_time_file(\"${template}\" \"${staging}\" \"${destination}\"
      \"${CMAKE_INSTALL_BINDIR}\" \"${CMAKE_INSTALL_DATADIR}\" \"${state}\" \"${arg_REPORT_DIR}\")"
    ${options})
endfunction()
