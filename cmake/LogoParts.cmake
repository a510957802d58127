# The optional parts of the build (test suites, benchmarks, icons) and the
# Debian packages each one needs. A part whose tools, headers or Python modules
# are missing is skipped with one configure message that names the packages to
# install; with LOGO_REQUIRE_ALL_PARTS (the ci preset) the configure stops
# instead. Included by the root CMakeLists.txt; each part's CMakeLists.txt asks.
option(LOGO_REQUIRE_ALL_PARTS "Stop the configure when an optional part lacks a dependency" OFF)

# logo_part_missing(<part> <what is missing> <deps.sh group> <package>...)
# Reports a part that cannot be built: skipped, or a configure error.
function(logo_part_missing part what group)
  list(REMOVE_DUPLICATES ARGN)
  string(REPLACE ";" " " packages "${ARGN}")
  set(text "${part} skipped: ${what} not found; install ${packages} (or run scripts/deps.sh ${group})")
  if(LOGO_REQUIRE_ALL_PARTS)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${text}")
endfunction()

# logo_part_lacks(<PROGRAMS|HEADERS|FILES|PYTHON> <name> <variable>)
# Sets <variable> to how a missing program, header, file or Python module is
# named in the configure message, or to nothing when it is there.
function(logo_part_lacks kind name variable)
  set(what)
  if(kind STREQUAL "PROGRAMS")
    string(MAKE_C_IDENTIFIER "LOGO_PROGRAM_${name}" cache)
    find_program(${cache} ${name})
    if(NOT ${cache})
      set(what ${name})
    endif()
  elseif(kind STREQUAL "HEADERS")
    string(MAKE_C_IDENTIFIER "LOGO_HEADER_${name}" cache)
    find_path(${cache} ${name})
    if(NOT ${cache})
      set(what <${name}>)
    endif()
  elseif(kind STREQUAL "FILES")
    if(NOT EXISTS ${name})
      set(what ${name})
    endif()
  elseif(NOT Python3_Interpreter_FOUND)
    set(what "Python 3")
  else()
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${name}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(what "Python module ${name}")
    endif()
  endif()
  set(${variable} "${what}" PARENT_SCOPE)
endfunction()

# logo_part(<variable> <part> <deps.sh group>
#           [PROGRAMS name=package...] [HEADERS path=package...] [FILES path=package...]
#           [PYTHON module=package...])
# Sets <variable> to ON when every program, header, file and Python module is
# there, else OFF after reporting what is missing. Python modules are looked
# for in Python3_EXECUTABLE, the interpreter the test drivers run with.
function(logo_part variable part group)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PROGRAMS;HEADERS;FILES;PYTHON")
  set(missing)
  set(packages)
  foreach(kind IN ITEMS PROGRAMS HEADERS FILES PYTHON)
    foreach(pair IN LISTS arg_${kind})
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 name)
      list(GET pair 1 package)
      logo_part_lacks(${kind} ${name} what)
      if(what STREQUAL "Python 3")
        list(APPEND packages python3)
      endif()
      if(what)
        list(APPEND missing "${what}")
        list(APPEND packages ${package})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    string(REPLACE ";" ", " missing "${missing}")
    logo_part_missing("${part}" "${missing}" ${group} ${packages})
    set(${variable} OFF PARENT_SCOPE)
  else()
    set(${variable} ON PARENT_SCOPE)
  endif()
endfunction()
