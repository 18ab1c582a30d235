# Imported targets for the static third-party libraries built by scripts/build-deps.
set(RV_DEPS_PREFIX "$ENV{HOME}/.cache/ravelin-deps/current-${RV_ARCH}/prefix" CACHE PATH
    "Prefix of the target's third-party libraries (scripts/build-deps ${RV_ARCH})")
if(NOT EXISTS ${RV_DEPS_PREFIX}/.complete)
  message(FATAL_ERROR "No third-party libraries at ${RV_DEPS_PREFIX}: run scripts/setup "
                      "(or scripts/build-deps ${RV_ARCH}) first")
endif()

function(rv_import name lib)
  cmake_parse_arguments(A "" "" "DEFS;LINK" ${ARGN})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${RV_DEPS_PREFIX}/lib/${lib}
    INTERFACE_INCLUDE_DIRECTORIES ${RV_DEPS_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS "${A_DEFS}"
    INTERFACE_LINK_LIBRARIES "${A_LINK}")
endfunction()

rv_import(rv::zlib    libz.a)
rv_import(rv::lzma    liblzma.a   DEFS LZMA_API_STATIC)
rv_import(rv::bz2     libbz2.a    DEFS BZ_EXPORT)
rv_import(rv::archive libarchive_static.a DEFS LIBARCHIVE_STATIC LINK "rv::lzma;rv::bz2;rv::zlib")
rv_import(rv::crypto  libcrypto.a LINK "ws2_32;gdi32;crypt32;bcrypt;user32;advapi32")
rv_import(rv::ssl     libssl.a    LINK "rv::crypto")
rv_import(rv::curl    libcurl.a   DEFS CURL_STATICLIB LINK "rv::ssl;ws2_32;crypt32;bcrypt;advapi32;normaliz")
rv_import(rv::jsoncpp libjsoncpp.a)
