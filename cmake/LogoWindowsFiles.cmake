# What the Windows build adds to the program: the zip's text files and the
# executable's resources. README.txt is made from packaging/windows/README.txt;
# LICENSE.txt is the project's MIT text from packaging/copyright followed by
# the notice of the freeglut linked into the executable, which its licence asks
# to travel with every copy; both with CRLF line ends, so that every Windows
# editor shows their lines. The resources are at the end. Included by
# LogoInstall.cmake on Windows; sets logo_windows_readme and logo_windows_licence.
set(logo_windows_dir ${PROJECT_BINARY_DIR}/windows)
set(logo_windows_readme ${logo_windows_dir}/README.txt)
set(logo_windows_licence ${logo_windows_dir}/LICENSE.txt)

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${logo_windows_readme}
  @ONLY NEWLINE_STYLE CRLF)

# freeglut's own package lies in PREFIX/lib/cmake/FreeGLUT; scripts/windows.sh
# keeps its notice in PREFIX/COPYING.
get_filename_component(logo_freeglut_prefix "${FreeGLUT_DIR}/../../.." ABSOLUTE)
set(logo_freeglut_notice ${logo_freeglut_prefix}/COPYING)
if(NOT EXISTS ${logo_freeglut_notice})
  message(FATAL_ERROR "freeglut's licence notice is not in ${logo_freeglut_notice}, so the zip "
                      "would lack it: build freeglut with scripts/windows.sh")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/copyright ${logo_freeglut_notice})

# The copyright file's MIT paragraph: its lines indented by one space, a lone
# "." for an empty line.
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright logo_copyright)
if(NOT logo_copyright MATCHES "\nCopyright: ([^\n]*)\n" )
  message(FATAL_ERROR "packaging/copyright names no copyright holder")
endif()
set(logo_holder "${CMAKE_MATCH_1}")
if(NOT logo_copyright MATCHES "\nLicense: MIT\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "packaging/copyright holds no MIT licence text")
endif()
string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" logo_mit "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" logo_mit "${logo_mit}")
string(STRIP "${logo_mit}" logo_mit)

file(READ ${logo_freeglut_notice} logo_freeglut_text)
string(STRIP "${logo_freeglut_text}" logo_freeglut_text)
string(REGEX REPLACE "[ \t]+\n" "\n" logo_freeglut_text "${logo_freeglut_text}")

set(logo_licence "Logo OpenGL
===========

Copyright ${logo_holder}

${logo_mit}

freeglut
========

logo-opengl.exe contains freeglut, linked in, which comes under this notice:

  ${logo_freeglut_text}
")
string(REPLACE "\n" "\r\n" logo_licence "${logo_licence}")
# Through a copy, so that an unchanged text keeps its file.
file(WRITE ${logo_windows_dir}/LICENSE.txt.new "${logo_licence}")
configure_file(${logo_windows_dir}/LICENSE.txt.new ${logo_windows_licence} COPYONLY)

# The executable's resources (packaging/windows/logo-opengl.rc.in): the icon,
# packaging/windows/logo-opengl.ico, made from the Linux build's icons by
# packaging/windows/make_ico.py; the manifest; the version information.
enable_language(RC)
string(REGEX REPLACE "^[0-9, -]+ " "" logo_vendor "${logo_holder}")
set(LOGO_WINDOWS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," LOGO_WINDOWS_VERSION_COMMAS ${LOGO_WINDOWS_VERSION})
set(LOGO_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/logo-opengl.ico)
set(LOGO_WINDOWS_MANIFEST ${logo_windows_dir}/logo-opengl.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/logo-opengl.manifest
  ${LOGO_WINDOWS_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/logo-opengl.rc.in
  ${logo_windows_dir}/logo-opengl.rc @ONLY)
target_sources(logo PRIVATE ${logo_windows_dir}/logo-opengl.rc)
# windres reads the icon and the manifest, which the rc file names but CMake
# does not scan.
set_source_files_properties(${logo_windows_dir}/logo-opengl.rc PROPERTIES
  OBJECT_DEPENDS "${LOGO_WINDOWS_ICON};${LOGO_WINDOWS_MANIFEST}")

# opengl32.dll and glu32.dll are loaded at the program's first call into them
# rather than by Windows' loader before main: where one is missing the loader
# would end the process before any of its code runs (under Wine without a
# word), while a delayed load that fails reaches the failure hook that
# src/app/windows_failure.cpp sets, which names the DLL in a message box.
# The delay-load import libraries, made from mingw's own import libraries'
# symbols, take their names, so that every -lopengl32 and -lglu32 of the link
# (freeglut's among them) finds them first.
# mingw only: an MSVC build would link with /DELAYLOAD instead (untested).
if(NOT MINGW)
  return()
endif()
set(logo_delay_dir ${logo_windows_dir}/delay-load)
file(MAKE_DIRECTORY ${logo_delay_dir})
foreach(dll IN ITEMS opengl32 glu32)
  find_library(logo_${dll}_import NAMES lib${dll}.a REQUIRED NO_CACHE)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${logo_${dll}_import}
    OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE status)
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" symbols "${symbols}")
  list(TRANSFORM symbols REPLACE "^[0-9a-f]+ T " "")
  list(REMOVE_DUPLICATES symbols)
  if(NOT status EQUAL 0 OR NOT symbols)
    message(FATAL_ERROR "No functions found in ${logo_${dll}_import} (nm: ${status})")
  endif()
  string(TOUPPER ${dll} name)
  list(JOIN symbols "\n" symbols)
  file(WRITE ${logo_delay_dir}/${dll}.def "LIBRARY ${name}.dll\nEXPORTS\n${symbols}\n")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${logo_delay_dir}/${dll}.def
    --output-delaylib ${logo_delay_dir}/lib${dll}.a --dllname ${name}.dll
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the delay-load library of ${name}.dll (${status})")
  endif()
endforeach()
foreach(program IN ITEMS logo logo_refusal_probe)
  if(TARGET ${program})
    target_link_directories(${program} PRIVATE ${logo_delay_dir})
  endif()
endforeach()
