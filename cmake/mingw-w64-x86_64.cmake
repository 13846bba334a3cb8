# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and std::mutex need). The programs built run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVEX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The whole program's build (scripts/windows-build.sh) names the prefix of the libraries built for
# Windows (scripts/windows-deps.sh). Its programs take the C++ runtime from the compiler's DLLs,
# as Qt's DLLs do, so that one runtime serves both. The core's build puts the runtime into each
# program, so that Wine needs no DLL from the compiler's folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEX_WINDOWS_PREFIX)
if(TARVEX_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARVEX_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${TARVEX_WINDOWS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${TARVEX_WINDOWS_PREFIX}/lib/pkgconfig)
  # One zlib: the prefix's static one, which libzip, libarchive and libpng were built with and
  # pkg-config names; FindZLIB (through libpng's package) would take the system's DLL beside it.
  set(ZLIB_LIBRARY_RELEASE ${TARVEX_WINDOWS_PREFIX}/lib/libz.a CACHE FILEPATH "" FORCE)
  set(ZLIB_LIBRARY ${TARVEX_WINDOWS_PREFIX}/lib/libz.a CACHE FILEPATH "" FORCE)
  set(ZLIB_INCLUDE_DIR ${TARVEX_WINDOWS_PREFIX}/include CACHE PATH "" FORCE)
  # Qt's tools (moc, rcc, uic, lrelease) are the build machine's own.
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE tarvex_host_multiarch
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${tarvex_host_multiarch}/cmake)
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# CTest starts each test program through Wine.
find_program(TARVEX_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVEX_WINE})
