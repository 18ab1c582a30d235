# The product that ships is the i686 build. A build for another target makes it beside itself: a
# second CMake build of the same sources, for i686 and of the product alone, in product-i686/,
# whose RavelinDownloader.exe (and .debug) lands where an i686 build puts it. The tests that
# check the product (exports, resources) use that file through the RavelinDownloader target.
include(ExternalProject)
set(RV_PRODUCT_DEPS_PREFIX "$ENV{HOME}/.cache/ravelin-deps/current-i686/prefix" CACHE PATH
    "Prefix of the i686 third-party libraries for the product (scripts/build-deps i686)")
if(NOT EXISTS ${RV_PRODUCT_DEPS_PREFIX}/.complete)
  message(FATAL_ERROR "No i686 third-party libraries at ${RV_PRODUCT_DEPS_PREFIX}: run "
                      "scripts/setup (or scripts/build-deps i686) first")
endif()

set(RV_PRODUCT_EXE ${CMAKE_BINARY_DIR}/RavelinDownloader.exe)
ExternalProject_Add(rv_product_i686
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/product-i686
  CMAKE_ARGS -DRV_ARCH=i686 -DRV_PRODUCT_ONLY=ON -DRV_DEPS_PREFIX=${RV_PRODUCT_DEPS_PREFIX}
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DRV_NPM_CACHE=${RV_NPM_CACHE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target RavelinDownloader
  BUILD_ALWAYS ON
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/RavelinDownloader.exe
                  <BINARY_DIR>/RavelinDownloader.exe.debug ${CMAKE_BINARY_DIR}
  BUILD_BYPRODUCTS ${RV_PRODUCT_EXE}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

add_executable(RavelinDownloader IMPORTED GLOBAL)
set_target_properties(RavelinDownloader PROPERTIES IMPORTED_LOCATION ${RV_PRODUCT_EXE})
add_dependencies(RavelinDownloader rv_product_i686)
