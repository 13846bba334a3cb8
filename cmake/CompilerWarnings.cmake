# Warnings are on for every build; they stop the build only where we control the compiler
# (TARVEX_WERROR, which scripts/ and CI set), never in a packager's build.
set(CMAKE_COMPILE_WARNING_AS_ERROR ${TARVEX_WERROR})
add_compile_options(-Wall -Wextra -Wpedantic)

# GCC 12 at -O3 reports -Wrestrict, -Warray-bounds and -Wstringop-overflow inside libstdc++'s
# own string and vector code that it has inlined (known false alarms of that release, quiet
# again in GCC 13); the reports point into the standard headers, at no line of ours. Silence
# exactly those warnings, for GCC 12 only, in the files that trip them. Call it from the folder
# whose target compiles the files.
function(tarvex_gcc12_false_alarms)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_source_files_properties(${ARGN}
      PROPERTIES COMPILE_OPTIONS "-Wno-restrict;-Wno-array-bounds;-Wno-stringop-overflow")
  endif()
endfunction()
