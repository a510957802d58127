# What `cmake --install` puts on a user's machine: the executables, the desktop
# entry, hicolor icons rendered from the assembled logo by logo-capture, the
# manual pages and the package documents. Included by the root CMakeLists.txt.
include(GNUInstallDirs)

set(logo_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(logo_share_dir ${PROJECT_BINARY_DIR}/share)
set(logo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# Installed executables resolve every symbol at start and get a read-only GOT,
# as Debian's hardening flags do; Mach-O and MSVC linkers have no such options.
function(logo_harden target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
endfunction()

logo_harden(logo)
install(TARGETS logo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${logo_packaging_dir}/logo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${logo_packaging_dir}/copyright DESTINATION ${logo_doc_dir})
# Debian's tools read the lintian overrides from inside the package.
install(FILES ${logo_packaging_dir}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})

# Compressed documents, made at build time: -n keeps the name and time out of
# the gzip header, so the same source gives the same bytes.
find_program(LOGO_GZIP gzip REQUIRED)
set(logo_compressed)
function(logo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${LOGO_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}" VERBATIM)
  set(logo_compressed ${logo_compressed} ${output} PARENT_SCOPE)
endfunction()

logo_gzip(${logo_packaging_dir}/logo.6 ${logo_share_dir}/man/logo.6.gz)
logo_gzip(${logo_packaging_dir}/logo-capture.1 ${logo_share_dir}/man/logo-capture.1.gz)
logo_gzip(${logo_packaging_dir}/changelog ${logo_share_dir}/doc/changelog.gz)
file(MAKE_DIRECTORY ${logo_share_dir}/man ${logo_share_dir}/doc)

install(FILES ${logo_share_dir}/man/logo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${logo_share_dir}/doc/changelog.gz DESTINATION ${logo_doc_dir})

# Everything below needs the offscreen renderer.
if(TARGET logo-capture)
  logo_harden(logo-capture)
  install(TARGETS logo-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${logo_share_dir}/man/logo-capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The logo is 4:3 and icons are square: each size is rendered at its full
  # width and three quarters of it in height, so nothing stretches, and then
  # padded top and bottom with the scene's own black to a square.
  find_program(LOGO_CONVERT NAMES convert PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(LOGO_CONVERT NAMES convert)
  if(LOGO_CONVERT)
    foreach(size 32 48 64 128 256)
      math(EXPR picture_height "${size} * 3 / 4")
      set(picture ${logo_share_dir}/icons/logo-${size}x${picture_height}.png)
      set(icon ${logo_share_dir}/icons/${size}x${size}/apps/logo.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${logo_share_dir}/icons/${size}x${size}/apps
        COMMAND $<TARGET_FILE:logo-capture> --size ${size}x${picture_height} --out ${picture}
        COMMAND ${LOGO_CONVERT} ${picture} -background black -gravity center
                -extent ${size}x${size} -strip PNG24:${icon}
        DEPENDS logo-capture
        COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
      list(APPEND logo_icons ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  else()
    message(STATUS "ImageMagick's convert not found: no icons (scripts/deps.sh packaging)")
  endif()
endif()

add_custom_target(logo_install_files ALL DEPENDS ${logo_compressed} ${logo_icons})
