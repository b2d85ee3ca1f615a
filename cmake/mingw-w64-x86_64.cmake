# Cross build for 64-bit Windows with the MinGW-w64 compilers (Debian package
# g++-mingw-w64-x86-64). Produces static executables: hgrvet.exe needs no
# MinGW DLLs beside it, only the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HGRVET_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix-threads variant first (the win32 variant lacks std::thread; the
# program uses no threads, so either serves).
find_program(CMAKE_CXX_COMPILER NAMES ${HGRVET_MINGW_TRIPLE}-g++-posix ${HGRVET_MINGW_TRIPLE}-g++
             ${HGRVET_MINGW_TRIPLE}-g++-win32 REQUIRED)
# GoogleTest, built from source for the cross build, is a C and C++ project.
find_program(CMAKE_C_COMPILER NAMES ${HGRVET_MINGW_TRIPLE}-gcc-posix ${HGRVET_MINGW_TRIPLE}-gcc
             ${HGRVET_MINGW_TRIPLE}-gcc-win32 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${HGRVET_MINGW_TRIPLE}-windres)
# The release archive strips the .exe files with the cross binutils.
find_program(CMAKE_STRIP NAMES ${HGRVET_MINGW_TRIPLE}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${HGRVET_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable (the program and the test binaries) links the C and C++
# run-time and winpthread statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
