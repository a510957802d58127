# The desktop entry's icons at the hicolor sizes 16 to 256, made at build time
# from the program's own scene: logo-capture renders the assembled logo large
# on a transparent background, make-icon (packaging/icon) trims it, scales it
# down and centres it on a transparent square. Included by LogoInstall.cmake; uses LOGO_APP_ID and logo_share_dir.
#
# Without the capture tool or libpng there are no icons, and then installing
# and packaging stop with the reason instead of leaving the icons out.
set(logo_icon_sizes 16 22 24 32 48 64 128 256)
# Up to 32 pixels the whole logo is too small to read; those icons show its
# left part, the swoosh's arc around the O, as fractions of the logo's box.
set(logo_icon_small_part 0 0.2 0.283 0.8)

find_package(PNG QUIET)
if(NOT TARGET logo-capture OR NOT PNG_FOUND)
  set(reason "the icons need logo-capture and libpng (scripts/deps.sh capture)")
  message(STATUS "No icons: ${reason}; installing and packaging will stop")
  install(CODE "message(FATAL_ERROR \"No icons to install: ${reason}\")")
  return()
endif()

add_executable(make-icon ${PROJECT_SOURCE_DIR}/packaging/icon/make_icon.cpp)
target_link_libraries(make-icon PRIVATE capture_output logo_warnings)

set(picture ${logo_share_dir}/icons/logo-1024x768.png)
add_custom_command(OUTPUT ${picture}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${logo_share_dir}/icons
  COMMAND logo-capture --background transparent --size 1024x768
          --out ${picture}
  DEPENDS logo-capture
  COMMENT "Rendering the assembled logo for the icons" VERBATIM)
foreach(size IN LISTS logo_icon_sizes)
  set(icon_dir ${logo_share_dir}/icons/${size}x${size}/apps)
  set(icon ${icon_dir}/${LOGO_APP_ID}.png)
  set(part)
  if(size LESS_EQUAL 32)
    set(part ${logo_icon_small_part})
  endif()
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND make-icon ${picture} ${size} ${icon} ${part}
    DEPENDS ${picture} make-icon
    COMMENT "Making the ${size}x${size} icon" VERBATIM)
  list(APPEND logo_generated ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
