# The Debian package made by `cpack -G DEB` from the build directory: what
# LogoInstall.cmake installs, under /usr, with its runtime dependencies found
# by dpkg-shlibdeps; on Windows (scripts/windows.sh) a zip with one folder,
# logo-opengl-VERSION-win64. Included by the root CMakeLists.txt after the
# install rules. Two builds of one commit give the same bytes: every time in
# the package is the date of the newest entry of packaging/changelog.
set(CPACK_PACKAGE_NAME ${LOGO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Logo OpenGL developers")
set(CPACK_PACKAGE_CONTACT "Logo OpenGL developers <logo-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "solid 3-D OpenGL logo whose pieces fly together")
set(CPACK_PACKAGE_DESCRIPTION
  "An interactive OpenGL demonstration: a window shows a solid, lit logo made\n\
of swept tubes, a swoosh and the letters O, p, e, n, G and L. The pieces\n\
start scattered and fly together while the scene turns two revolutions.\n\
Space scatters them anew; Esc quits.\n\
.\n\
The package also holds logo-capture, which renders the same scene offscreen\n\
through EGL into PNG pictures, an animated GIF, WebP or PNG, or an MP4 or WebM\n\
video, with no display, and checks with --check that a GL stack draws it as\n\
it should.")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Only Debian's packaging knows the hardening flags it asks for.
  set(CPACK_LOGO_HARDENING_REQUIRED ON)
  if(CMAKE_CROSSCOMPILING)
    # A package for another architecture (the arm64 preset), whose Depends
    # come from the sysroot it was built against.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    else()
      message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    set(CPACK_LOGO_SYSROOT_SHLIBDEPS ${PROJECT_SOURCE_DIR}/cmake/dpkg-shlibdeps-sysroot.sh
        ${CMAKE_SYSROOT} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} ${CMAKE_LIBRARY_ARCHITECTURE})
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/LogoCrossPackage.cmake)
  endif()
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
endif()
# The staged files are stripped as Debian's own tools strip them (debug
# information, .comment and .note out) and given the changelog's time, by a
# script that runs on the staging directory before the package is made;
# CPack's own stripping keeps .comment.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/LogoPrepareStaged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/LogoFixPackageModes.cmake)
# The toolchain's own strip, which knows a cross-built executable's format.
set(CPACK_LOGO_STRIP ${CMAKE_STRIP})
set(CPACK_LOGO_HARDENED ${LOGO_HARDENED})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
find_program(LOGO_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(LOGO_DPKG_PARSECHANGELOG)
  execute_process(
    COMMAND ${LOGO_DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/packaging/changelog
            -S Timestamp
    OUTPUT_VARIABLE CPACK_LOGO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT CPACK_LOGO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packaging/changelog gives no time stamp (dpkg-parsechangelog: ${status})")
  endif()
endif()
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# A demonstration installed in /usr/bin: "games" would require /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from the libraries the executables link, as dpkg-shlibdeps
# reads them, so it follows the build instead of a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# logo-capture loads the video libraries only to write MP4 or WebM, and works
# without them otherwise (tools/capture/CMakeLists.txt names them).
get_property(logo_video_packages GLOBAL PROPERTY LOGO_VIDEO_PACKAGES)
if(logo_video_packages)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ${logo_video_packages})
endif()

include(CPack)
