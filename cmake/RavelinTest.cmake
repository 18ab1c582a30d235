# Test programs: GoogleTest for the target, run by ctest through Wine in the build's own prefix:
# 32-bit Wine for i686, 64-bit Wine (a win64 prefix) for x86_64.
set(RV_HARNESS ${CMAKE_BINARY_DIR}/harness)
if(RV_ARCH STREQUAL x86_64)
  set(RV_WINE_ARCH win64)
  set(RV_WINE_LOADER /usr/lib/wine/wine64)
else()
  set(RV_WINE_ARCH win32)
  set(RV_WINE_LOADER /usr/lib/wine/wine)
endif()
configure_file(${CMAKE_SOURCE_DIR}/tests/harness/harness.in ${RV_HARNESS}/harness @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
configure_file(${CMAKE_SOURCE_DIR}/tests/harness/wine-run.in ${RV_HARNESS}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
# Every Windows program that ctest or a custom command starts goes through this wrapper.
set(RV_WINE_RUN ${RV_HARNESS}/wine-run)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RV_WINE_RUN})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# rv_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [RESOURCES rc...] [GUI] [NO_MAIN]
#         [LAUNCHER cmd...] [ARGS ...] [TIMEOUT s] [LOCKS name...])
# GUI tests share the harness's display and so never run at the same time as each other.
# LOCKS names other things of the shared Wine prefix that a test changes (machine_keys: the
# installer's keys under HKLM, which some tests create or delete and others read back).
# A LAUNCHER is a native command (e.g. one that starts test servers) that gets the wine
# wrapper, the test program and ARGS appended to its own arguments.
function(rv_test name)
  cmake_parse_arguments(T "GUI;NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCES;LAUNCHER;ARGS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_RESOURCES} ${CMAKE_SOURCE_DIR}/tests/common/crash_exit.cpp
                 ${CMAKE_SOURCE_DIR}/tests/common/failure_summary.cpp
                 ${CMAKE_SOURCE_DIR}/tests/common/release_holds.cpp)
  target_link_libraries(${name} PRIVATE rv_testsupport ${T_LIBS} rv_helpers GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_LAUNCHER)
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} ${RV_WINE_RUN} $<TARGET_FILE:${name}> ${T_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The target is a label too, so ctest's label summary says which build was tested.
  # RV_PAGE_OPENER: the harness's browser stand-in records this name after the URL of a page
  # that the test program (or a program it started) opened itself.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS};${RV_ARCH}" TIMEOUT ${T_TIMEOUT}
                       FIXTURES_REQUIRED wine ENVIRONMENT RV_PAGE_OPENER=${name})
  if(T_GUI)
    list(APPEND T_LOCKS display)
  endif()
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()
