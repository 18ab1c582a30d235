# Cross toolchain: 64-bit Windows (x86_64-w64-mingw32), for the tests on machines that cannot run
# 32-bit programs (the product itself is always built for i686).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(RV_HOST x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw32.cmake)
