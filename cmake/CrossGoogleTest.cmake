# GoogleTest for a build whose target system has no GoogleTest package (the Windows cross build):
# compiled here from the sources of Debian's googletest package, with our compiler.
set(TARVEX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${TARVEX_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TARVEX_GOOGLETEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Their own code is not ours to hold to our warnings.
set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
add_subdirectory(${TARVEX_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${TARVEX_WERROR})
# It names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself, as the package does.
