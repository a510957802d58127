# Removes what an install put in place: every file listed in the manifest that
# `cmake --install` wrote (MANIFEST, the build folder's install_manifest.txt),
# and then the package's own folders once they are empty. Nothing else: a
# folder the install only added to (bin/, the manual's sections) stays.
# Usage: cmake -D MANIFEST=FILE -D PACKAGE=NAME -P LogoUninstall.cmake
# (the build's `uninstall` target runs it on its own manifest).
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (cmake --install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
set(removed 0)
set(folders)
foreach(file IN LISTS installed)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL PACKAGE)
    list(APPEND folders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(GLOB left "${folder}/*")
  if(NOT left AND IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
list(LENGTH installed listed)
message(STATUS "Uninstalled: ${removed} of the ${listed} files ${MANIFEST} listed were there and are removed")
