# The body both cross toolchains share: Windows through mingw-w64 (posix thread model) for the
# host triple RV_HOST that the including file sets, fully static runtime.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${RV_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RV_HOST}-g++-posix)
set(CMAKE_RC_COMPILER  ${RV_HOST}-windres)
set(CMAKE_AR           ${RV_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${RV_HOST}-ranlib CACHE FILEPATH "")

# UTF-8 resource scripts carry Chinese text: windres must read them as code page 65001.
set(CMAKE_RC_FLAGS_INIT "-c 65001")

set(CMAKE_FIND_ROOT_PATH /usr/${RV_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No compiler DLL may be needed at run time: libgcc, libstdc++ and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
