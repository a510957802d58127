# The Debian package made by `cpack -G DEB` from the build directory: what
# LogoInstall.cmake installs, under /usr, with its runtime dependencies found
# by dpkg-shlibdeps. Included by the root CMakeLists.txt after the install rules.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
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
through EGL into PNG pictures or an animated GIF, with no display.")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged files are stripped as Debian's own tools strip them (debug
# information, .comment and .note out), by a script that runs on the staging
# directory before the package is made; CPack's own stripping keeps .comment.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/LogoStripStaged.cmake)
find_program(LOGO_STRIP NAMES strip)
set(CPACK_LOGO_STRIP ${LOGO_STRIP})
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
# Directories 0755 and files 0644 (executables 0755), as Debian expects,
# whatever the umask of the machine that builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
