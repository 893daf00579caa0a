# Cross-compiling for 32-bit Windows with MinGW-w64 from Linux. The posix thread-model
# compilers give the core std::mutex and std::atomic (over winpthreads, linked statically).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORNEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${VORNEL_MINGW_PREFIX}-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${VORNEL_MINGW_PREFIX}-ranlib CACHE FILEPATH "archive indexer")
set(CMAKE_OBJDUMP ${VORNEL_MINGW_PREFIX}-objdump CACHE FILEPATH "object dumper")
set(CMAKE_DLLTOOL ${VORNEL_MINGW_PREFIX}-dlltool CACHE FILEPATH "import library maker")

set(CMAKE_FIND_ROOT_PATH /usr/${VORNEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
