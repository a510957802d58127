# CPack's project configuration for a Debian package cross-built against a
# sysroot (CPACK_PROJECT_CONFIG_FILE, set by LogoPackage.cmake): dpkg-shlibdeps
# reads the sysroot's libraries and package database instead of this machine's.
if(CPACK_LOGO_SYSROOT_SHLIBDEPS)
  set(SHLIBDEPS_EXECUTABLE ${CPACK_LOGO_SYSROOT_SHLIBDEPS})
endif()
