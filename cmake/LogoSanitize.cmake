# LOGO_SANITIZE: builds every target of the project with AddressSanitizer and
# UndefinedBehaviorSanitizer. Included by the root CMakeLists.txt before any
# target exists, so directory-wide options reach all of them; used by
# scripts/test-sanitize.sh.
option(LOGO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(LOGO_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "LOGO_SANITIZE needs GCC or Clang")
  endif()
  # Undefined behaviour aborts at the first report instead of printing and
  # going on, so a test fails on it.
  set(logo_sanitize_flags
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${logo_sanitize_flags})
  add_link_options(${logo_sanitize_flags})
endif()
