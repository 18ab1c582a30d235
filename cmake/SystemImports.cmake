# The installer runs elevated and is started from a folder of the user's (Downloads, say). At the
# program's start Windows looks for a DLL it imports in the program's own folder first, unless the
# DLL is one of its known DLLs (always taken from System32): a DLL of that name put beside the
# installer would run with its rights. So the system DLLs outside that list are linked through
# delay-import libraries made from the toolchain's own (same names, so -l<name> finds ours
# first): each is loaded at its first call, from System32 (app/SystemDllSearch.cpp).
set(RV_DELAYED_DLLS bcrypt crypt32 dbghelp iphlpapi urlmon winmm)
set(RV_DELAYIMP_DIR ${CMAKE_BINARY_DIR}/delayimp)
if(RV_ARCH STREQUAL i686)
  set(rv_dlltool_machine i386)
else()
  set(rv_dlltool_machine i386:x86-64)
endif()

set(rv_delay_libs)
set(rv_delay_stubs)
foreach(dll ${RV_DELAYED_DLLS})
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${dll}.a
                  OUTPUT_VARIABLE rv_system_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${rv_system_lib}" OR NOT EXISTS "${rv_system_lib}")
    message(FATAL_ERROR "No import library lib${dll}.a in the toolchain")
  endif()
  add_custom_command(OUTPUT ${RV_DELAYIMP_DIR}/lib${dll}.a ${RV_DELAYIMP_DIR}/${dll}-stubs.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_DELAYIMP_DIR}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.py ${CMAKE_DLLTOOL} ${CMAKE_NM}
            ${CMAKE_C_COMPILER} ${rv_dlltool_machine} ${rv_system_lib} ${RV_DELAYIMP_DIR}/lib${dll}.a
            ${RV_DELAYIMP_DIR}/${dll}-stubs.o
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.py ${rv_system_lib}
    COMMENT "Delay-import library for ${dll}.dll" VERBATIM)
  list(APPEND rv_delay_libs ${RV_DELAYIMP_DIR}/lib${dll}.a)
  list(APPEND rv_delay_stubs ${RV_DELAYIMP_DIR}/${dll}-stubs.o)
endforeach()
add_custom_target(rv_delayimp DEPENDS ${rv_delay_libs} ${rv_delay_stubs})
set(RV_DELAY_STUBS ${rv_delay_stubs})

# A program linked this way: the delayed DLLs by their ordinary names, found in our folder first,
# and every function's stub kept (delay_import_lib.py says why).
function(rv_system32_imports target)
  add_dependencies(${target} rv_delayimp)
  target_link_directories(${target} BEFORE PRIVATE ${RV_DELAYIMP_DIR})
  target_link_libraries(${target} PRIVATE ${RV_DELAY_STUBS} ${RV_DELAYED_DLLS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${RV_DELAY_STUBS})
endfunction()
