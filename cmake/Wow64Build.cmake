# The x86_64 installation guards 32-bit (WOW64) processes too: the same sources, built with the i686
# toolchain in a build tree of their own (wow64/), give the 32-bit library and its loader, which land in
# bin/x86 beside the 64-bit programs, and so do the 32-bit builds of the test programs that need one.
include(ExternalProject)

set(wow64_targets Guardlet SentrelLoader32)
set(wow64_files Guardlet.dll SentrelLoader32.exe)
if(BUILD_TESTING)
  list(APPEND wow64_targets inject_sleeper inject_wow_probe)
  list(APPEND wow64_files inject_sleeper.exe inject_wow_probe.dll)
endif()
if(BUILD_TESTING AND "e2e" IN_LIST SENTREL_FOLDERS)
  set(wow64_test_programs e2e_keylogger e2e_keyscanner e2e_spawner e2e_responder e2e_terminator)
  list(APPEND wow64_targets ${wow64_test_programs})
  foreach(program IN LISTS wow64_test_programs)
    list(APPEND wow64_files ${program}.exe)
  endforeach()
endif()
set(wow64_bin ${CMAKE_BINARY_DIR}/wow64/bin)
list(TRANSFORM wow64_files PREPEND ${wow64_bin}/)
string(REPLACE ";" "|" wow64_folders "${SENTREL_FOLDERS}")

ExternalProject_Add(wow64_build
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/wow64
  LIST_SEPARATOR |
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-i686.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DSENTREL_WERROR=${SENTREL_WERROR}
             -DSENTREL_FOLDERS=${wow64_folders}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${wow64_targets}
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/x86
          COMMAND ${CMAKE_COMMAND} -E copy_if_different ${wow64_files} ${CMAKE_BINARY_DIR}/bin/x86
  # The sources are shared with this build: the inner build decides what is out of date.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
