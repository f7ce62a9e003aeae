# Helpers every CMakeLists.txt of the tree uses.

# Qt's code generators (moc, rcc) run only on the targets that use Qt: the core builds
# without them.
function(luvento_use_qt)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# One test program and its tests:
#   luvento_add_test(<name> LABELS <unit|peer|ui>... SOURCES <files>... [GOOGLETEST]
#                    [LIBS <targets>...] [INCLUDES <folders>...] [DEFINITIONS <defs>...]
#                    [DEPENDS <targets>...] [TIMEOUT <seconds>] [DISCOVERY_TIMEOUT <seconds>])
# A program labelled "ui" runs on the offscreen platform and is a Qt Test program, unless
# GOOGLETEST says it is written with GoogleTest; any other is a GoogleTest program. The
# tests of a GoogleTest program are listed one by one; DISCOVERY_TIMEOUT bounds the listing
# for a program slow to start. tests/fixtures is always on the include path.
function(luvento_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GOOGLETEST" "TIMEOUT;DISCOVERY_TIMEOUT"
                        "LABELS;SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS")
  if(NOT arg_LABELS OR NOT arg_SOURCES)
    message(FATAL_ERROR "luvento_add_test(${name}): LABELS and SOURCES are required")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fixtures ${arg_INCLUDES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  set(environment "")
  if("ui" IN_LIST arg_LABELS)
    set(environment ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if("ui" IN_LIST arg_LABELS AND NOT arg_GOOGLETEST)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    luvento_use_qt(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" ${environment})
    if(arg_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    set(properties LABELS "${arg_LABELS}" ${environment})
    if(arg_TIMEOUT)
      list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    set(discovery "")
    if(arg_DISCOVERY_TIMEOUT)
      set(discovery DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
    endif()
    gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties})
  endif()
endfunction()
