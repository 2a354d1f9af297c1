# The mingw-w64 cross toolchain for VR_TRIPLE (set by the including toolchain file): its
# compilers, and its sysroot as the only place where libraries, headers and packages are
# searched (the build adds the cross-built dependencies to CMAKE_FIND_ROOT_PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VR_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VR_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VR_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VR_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
