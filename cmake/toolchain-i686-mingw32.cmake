# Cross toolchain: 32-bit Windows (i686-w64-mingw32), the target of the product that ships.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(RV_HOST i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw32.cmake)
