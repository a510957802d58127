# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged install tree before the
# package is made: refuses executables built without Debian's hardening flags
# (for the Debian package; the Windows zip has no such flags to ask for),
# strips them as Debian's packaging does, and gives every staged file and the
# package itself the changelog's time (SOURCE_DATE_EPOCH), so that two builds
# of one commit give the same bytes. Variables come from LogoPackage.cmake.
if(CPACK_LOGO_HARDENING_REQUIRED AND NOT CPACK_LOGO_HARDENED)
  message(FATAL_ERROR "the programs were built without Debian's hardening flags: "
                      "install dpkg-dev, configure again and rebuild")
endif()
if(NOT CPACK_LOGO_SOURCE_DATE_EPOCH)
  message(FATAL_ERROR "no time stamp from packaging/changelog: install dpkg-dev and "
                      "configure again")
endif()
if(NOT CPACK_LOGO_STRIP)
  message(FATAL_ERROR "strip not found; the package would carry debug information")
endif()
set(staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
# cpack reads SOURCE_DATE_EPOCH for the times it writes itself (the archive
# members, control.tar and data.tar), and strip for the link time it writes
# into a Windows executable's header.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_LOGO_SOURCE_DATE_EPOCH})
file(GLOB_RECURSE staged_programs "${staging}/*/bin/*" "${staging}/bin/*" "${staging}/*.exe")
foreach(program IN LISTS staged_programs)
  execute_process(
    COMMAND ${CPACK_LOGO_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

# Directories 0755, as Debian expects, whatever the umask of the build: the
# installed files get their modes from the install rules, the directories
# from the umask. The staged files keep their own times, so they get the
# changelog's time here, directories included.
foreach(step "-type;d;-exec;chmod;0755;{};+"
             "-exec;touch;--no-dereference;--date=@${CPACK_LOGO_SOURCE_DATE_EPOCH};{};+")
  execute_process(COMMAND find ${staging} ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set the modes and times of the staged files (${step})")
  endif()
endforeach()
