# What `cmake --install` puts on a user's machine: the executables everywhere;
# on freedesktop systems also the desktop entry, hicolor icons rendered from the
# assembled logo by logo-capture, the manual pages and the package documents.
# Included by the root CMakeLists.txt after every target exists.
include(GNUInstallDirs)

set(logo_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(logo_share_dir ${PROJECT_BINARY_DIR}/share)
set(logo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(logo_programs logo)
if(TARGET logo-capture)
  list(APPEND logo_programs logo-capture)
endif()

# Installed executables resolve every symbol at start and get a read-only GOT,
# as Debian's hardening flags do; Mach-O and MSVC linkers have no such options.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program IN LISTS logo_programs)
    target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endforeach()
endif()
install(TARGETS ${logo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
logo_gzip(${logo_packaging_dir}/logo.6 ${logo_share_dir}/man/logo.6.gz)
install(FILES ${logo_share_dir}/man/logo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET logo-capture)
  logo_gzip(${logo_packaging_dir}/logo-capture.1 ${logo_share_dir}/man/logo-capture.1.gz)
  install(FILES ${logo_share_dir}/man/logo-capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The pictures logo-capture --check compares with, for multisampled and
  # single-sampled stacks.
  install(FILES ${logo_share_dir}/reference/reference-4-samples.png
                ${logo_share_dir}/reference/reference-1-sample.png
          DESTINATION ${LOGO_REFERENCE_DIR})
endif()

if(NOT APPLE)
  # The freedesktop menu entry and the Debian package documents.
  install(FILES ${logo_packaging_dir}/logo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${logo_packaging_dir}/copyright DESTINATION ${logo_doc_dir})
  logo_gzip(${logo_packaging_dir}/changelog ${logo_share_dir}/doc/changelog.gz)
  install(FILES ${logo_share_dir}/doc/changelog.gz DESTINATION ${logo_doc_dir})
  # lintian reads a package's overrides from inside it; installed only while
  # packaging/lintian-overrides holds an override, not just comments.
  file(STRINGS ${logo_packaging_dir}/lintian-overrides logo_overrides REGEX "^[^#]")
  if(logo_overrides)
    install(FILES ${logo_packaging_dir}/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})
  endif()

  # The icons. The logo is 4:3 and icons are square, so neither a square
  # capture (the fixed frustum would stretch the picture) nor the bare 4:3
  # frame (a small logo in a wide black field) will do: one 4:3 capture at
  # 1024x768 is trimmed to the logo, scaled down with its proportions kept to
  # fit the square less a margin of 1/16 on each side, and padded with the
  # scene's own black. Scaling down from the large capture smooths the edges.
  if(TARGET logo-capture)
    find_program(LOGO_CONVERT NAMES convert PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(LOGO_CONVERT NAMES convert)
    if(LOGO_CONVERT)
      set(picture ${logo_share_dir}/icons/logo-1024x768.png)
      add_custom_command(OUTPUT ${picture}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${logo_share_dir}/icons
        COMMAND $<TARGET_FILE:logo-capture> --size 1024x768 --out ${picture}
        DEPENDS logo-capture
        COMMENT "Rendering the assembled logo for the icons" VERBATIM)
      foreach(size 32 48 64 128 256)
        math(EXPR inner "${size} - ${size} / 8")
        set(icon_dir ${logo_share_dir}/icons/${size}x${size}/apps)
        add_custom_command(OUTPUT ${icon_dir}/logo.png
          COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
          COMMAND ${LOGO_CONVERT} ${picture} -trim +repage -resize ${inner}x${inner}
                  -background black -gravity center -extent ${size}x${size}
                  -strip PNG24:${icon_dir}/logo.png
          DEPENDS ${picture}
          COMMENT "Making the ${size}x${size} icon" VERBATIM)
        list(APPEND logo_generated ${icon_dir}/logo.png)
        install(FILES ${icon_dir}/logo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
      endforeach()
    else()
      message(STATUS "ImageMagick's convert not found: no icons (scripts/deps.sh packaging)")
    endif()
  endif()
endif()

add_custom_target(logo_install_files ALL DEPENDS ${logo_generated})
