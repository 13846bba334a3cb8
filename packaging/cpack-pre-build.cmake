# Run by cpack once the files are staged and before they are packed: takes the compilers' .comment
# sections out of the programs, as Debian's own stripping does (lintian asks for it).
file(GLOB_RECURSE tarvex_programs LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libexec/*")
foreach(program IN LISTS tarvex_programs)
  execute_process(COMMAND "${CPACK_TARVEX_STRIP}" --remove-section=.comment "${program}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip --remove-section=.comment ${program} failed")
  endif()
endforeach()
