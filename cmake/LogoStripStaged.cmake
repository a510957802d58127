# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged install tree before the
# package is made: strips the executables the way Debian's packaging does.
# CPACK_TEMPORARY_INSTALL_DIRECTORY is the staging root; CPACK_LOGO_STRIP the tool.
if(NOT CPACK_LOGO_STRIP)
  message(FATAL_ERROR "strip not found; the package would carry debug information")
endif()
file(GLOB_RECURSE staged_programs
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/*")
foreach(program IN LISTS staged_programs)
  execute_process(
    COMMAND ${CPACK_LOGO_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
