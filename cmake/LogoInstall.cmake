# What `cmake --install` (and so `cpack`) puts on a user's machine: the two
# executables (on Windows the program alone, with the README and the licence,
# in one folder); on freedesktop systems also the desktop entry, the hicolor
# icons (LogoIcons.cmake), the manual pages and the package documents.
# Included by the root CMakeLists.txt after every target exists.
#
# A user meets one name: the program's command, its manual page and the
# package are logo-opengl (`logo` belongs to Debian's ucblogo), the desktop
# entry and the icons carry the reverse-DNS id org.example.LogoOpenGL. The
# build tree keeps build/logo, which the tests and scripts run; only the
# installed copy is renamed. The capture tool is logo-capture everywhere, the
# name it gives itself in its messages.
include(GNUInstallDirs)

set(LOGO_PACKAGE_NAME logo-opengl)
set(LOGO_APP_ID org.example.LogoOpenGL)

set(logo_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(logo_share_dir ${PROJECT_BINARY_DIR}/share)
set(logo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${LOGO_PACKAGE_NAME})
set(logo_programs logo)
if(TARGET logo-capture)
  list(APPEND logo_programs logo-capture)
endif()

# `cmake --build BUILD --target uninstall` takes back the last install from
# this build folder, by the manifest it wrote.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -D PACKAGE=${LOGO_PACKAGE_NAME} -P ${CMAKE_CURRENT_LIST_DIR}/LogoUninstall.cmake
  COMMENT "Removing the files of the last install from this build folder" VERBATIM)

include(${CMAKE_CURRENT_LIST_DIR}/LogoHardening.cmake)
logo_harden(${logo_programs})

if(WIN32)
  # The zip's one folder (LogoPackage.cmake): the program beside its README and
  # licence, as text files Windows opens.
  include(${CMAKE_CURRENT_LIST_DIR}/LogoWindowsFiles.cmake)
  install(PROGRAMS $<TARGET_FILE:logo> DESTINATION .
    RENAME ${LOGO_PACKAGE_NAME}${CMAKE_EXECUTABLE_SUFFIX})
  install(FILES ${logo_windows_readme} ${logo_windows_licence} DESTINATION .)
  return()
endif()

# cmake --install and cpack copy what the build made and build nothing: the
# first install step checks that every built file is there (written at the
# end of this file, once the list is whole), so an install of a tree built in
# part (scripts/run.sh builds the two programs only) stops with one message.
set(logo_install_check ${PROJECT_BINARY_DIR}/LogoInstallCheck.cmake)
install(CODE "include(\"${logo_install_check}\" OPTIONAL)")

install(PROGRAMS $<TARGET_FILE:logo> DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME ${LOGO_PACKAGE_NAME}${CMAKE_EXECUTABLE_SUFFIX})
if(TARGET logo-capture)
  install(TARGETS logo-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT UNIX)
  return()
endif()

# Compressed documents, made at build time: -n keeps the name and time out of
# the gzip header, so the same source gives the same bytes.
find_program(LOGO_GZIP gzip REQUIRED)
set(logo_generated)
function(logo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${LOGO_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}" VERBATIM)
  set(logo_generated ${logo_generated} ${output} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${logo_share_dir}/man ${logo_share_dir}/doc)

# Manual pages: the program in section 6 (games and demos), the tool in 1.
set(page ${LOGO_PACKAGE_NAME}.6)
logo_gzip(${logo_packaging_dir}/${page} ${logo_share_dir}/man/${page}.gz)
install(FILES ${logo_share_dir}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET logo-capture)
  logo_gzip(${logo_packaging_dir}/logo-capture.1 ${logo_share_dir}/man/logo-capture.1.gz)
  install(FILES ${logo_share_dir}/man/logo-capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The pictures logo-capture --check compares with, one for each class of
  # samples per pixel, in the package's data directory; the tool finds
  # them relative to its own installed place, so a moved tree still works.
  set(reference_dir ${CMAKE_INSTALL_DATADIR}/${LOGO_PACKAGE_NAME})
  file(RELATIVE_PATH reference_from_bindir ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${reference_dir})
  target_compile_definitions(capture_cli PRIVATE
    LOGO_REFERENCE_FROM_BINDIR="${reference_from_bindir}")
  foreach(name IN ITEMS 1-sample 2-samples 4-samples 8-samples 16-samples pieces)
    install(FILES ${logo_share_dir}/reference/reference-${name}.png DESTINATION ${reference_dir})
  endforeach()
endif()

if(NOT APPLE)
  # The freedesktop menu entry, its icons and the Debian package documents.
  install(FILES ${logo_packaging_dir}/${LOGO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  include(${CMAKE_CURRENT_LIST_DIR}/LogoIcons.cmake)
  install(FILES ${logo_packaging_dir}/copyright DESTINATION ${logo_doc_dir})
  logo_gzip(${logo_packaging_dir}/changelog ${logo_share_dir}/doc/changelog.gz)
  install(FILES ${logo_share_dir}/doc/changelog.gz DESTINATION ${logo_doc_dir})
  # lintian reads a package's overrides from inside it; installed only while
  # packaging/lintian-overrides holds an override, not just comments.
  file(STRINGS ${logo_packaging_dir}/lintian-overrides logo_overrides REGEX "^[^#]")
  if(logo_overrides)
    install(FILES ${logo_packaging_dir}/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${LOGO_PACKAGE_NAME})
  endif()
endif()

add_custom_target(logo_install_files ALL DEPENDS ${logo_generated})

set(logo_built ${logo_generated})
foreach(program IN LISTS logo_programs)
  list(APPEND logo_built $<TARGET_FILE:${program}>)
endforeach()
list(JOIN logo_built "\"\n    \"" logo_built)
file(GENERATE OUTPUT ${logo_install_check} CONTENT
"# Stops an install before it copies anything when the build is not whole.
set(missing)
foreach(file IN ITEMS\n    \"${logo_built}\")
  if(NOT EXISTS \"\${file}\")
    list(APPEND missing \"\${file}\")
  endif()
endforeach()
if(missing)
  list(LENGTH missing count)
  list(GET missing 0 first)
  message(FATAL_ERROR \"Not built yet (\${count} files missing, the first \${first}): \"
    \"build everything before installing or packaging: cmake --build ${PROJECT_BINARY_DIR} \"
    \"(scripts/build.sh builds the scripts' build folder)\")
endif()
")
