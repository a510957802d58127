# Debian's hardening flags, as dpkg-buildflags gives them with every hardening
# feature on (stack protector, fortified functions, format checks, read-only
# relocations, binding at start), for the installed executables and every
# library of ours they link. Included by LogoInstall.cmake; the packaging step
# (LogoPrepareStaged.cmake) refuses to package executables built without them.
#
# Optimisation, debug information and the file-prefix map are left to the
# build type and to this file's own map, so the flags do not depend on the
# directory configure ran in.
set(LOGO_HARDENED OFF)

function(logo_dpkg_flags variable output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${LOGO_DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*)$")
  set(${output} ${flags} PARENT_SCOPE)
endfunction()

# The targets an executable is made of: itself, the object libraries named in
# its sources and, recursively, the libraries of ours it links.
function(logo_own_targets target output)
  set(found ${${output}})
  if(NOT TARGET ${target} OR target IN_LIST found)
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(type ${target} TYPE)
  if(imported OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  list(APPEND found ${target})
  get_target_property(sources ${target} SOURCES)
  get_target_property(links ${target} LINK_LIBRARIES)
  set(parts)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
      list(APPEND parts ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(links)
    list(APPEND parts ${links})
  endif()
  foreach(part IN LISTS parts)
    logo_own_targets(${part} found)
  endforeach()
  set(${output} ${found} PARENT_SCOPE)
endfunction()

# logo_harden(executable...): Debian's flags on the executables and their parts.
function(logo_harden)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR LOGO_SANITIZE)
    # Sanitizer builds are for the tests and never packaged; fortified
    # functions would hide errors from AddressSanitizer.
    return()
  endif()
  find_program(LOGO_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT LOGO_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: the programs are built without Debian's "
                   "hardening flags and cannot be packaged (install dpkg-dev)")
    return()
  endif()
  logo_dpkg_flags(CPPFLAGS preprocessor)
  logo_dpkg_flags(CXXFLAGS compiler)
  logo_dpkg_flags(LDFLAGS linker)
  set(targets)
  foreach(program IN LISTS ARGN)
    logo_own_targets(${program} targets)
  endforeach()
  # Build paths leave the debug information, so that where the tree was built
  # changes no byte of the executables (their build ids included).
  set(prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  foreach(target IN LISTS targets)
    # Fortified functions need optimisation; Debug builds would warn on every file.
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:${preprocessor}> ${compiler} ${prefix_maps})
  endforeach()
  foreach(program IN LISTS ARGN)
    target_link_options(${program} PRIVATE ${linker})
  endforeach()
  set(LOGO_HARDENED ON PARENT_SCOPE)
endfunction()
