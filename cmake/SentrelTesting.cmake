# GoogleTest built from Debian's sources with the cross toolchain, and tests run under Wine by CTest.
include(CTest)
if(NOT BUILD_TESTING)
  return()
endif()

set(SENTREL_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Folder of the private Wine prefixes the tests run in")
set(SENTREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
# The bitness of the prefixes and of Wine's loader: i686 runs in pure 32-bit prefixes.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(SENTREL_WINE_ARCH x86_64)
else()
  set(SENTREL_WINE_ARCH i686)
endif()
configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(SENTREL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Both builds run every test, each in prefixes of its own bitness (scripts/test.sh runs both).
set(SENTREL_RUN_TESTS ON)

# sentrel_add_gtest(name SOURCES ... [LIBS ...] [PREFIX wine-prefix-name] [LOCK resource] [TIMEOUT seconds])
# PREFIX picks the private Wine prefix (default "unit", null display driver; names starting "gui" get
# Wine's virtual desktop on Xvfb). Tests that change machine-wide state of one prefix take a LOCK.
function(sentrel_add_gtest name)
  cmake_parse_arguments(T "" "PREFIX;TIMEOUT" "SOURCES;LIBS;LOCK;DEPENDS" ${ARGN})
  if(NOT T_PREFIX)
    set(T_PREFIX unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${SENTREL_WINE_RUN};${T_PREFIX}")
  if(SENTREL_RUN_TESTS)
    set(props TIMEOUT ${T_TIMEOUT} LABELS ${T_PREFIX})
    if(T_LOCK)
      # The discovery script cannot carry a list inside a property: one lock per test program.
      list(LENGTH T_LOCK lock_count)
      if(lock_count GREATER 1)
        message(FATAL_ERROR "${name}: LOCK takes one resource name")
      endif()
      list(APPEND props RESOURCE_LOCK ${T_LOCK})
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      PROPERTIES ${props})
  endif()
endfunction()
