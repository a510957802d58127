# LOGO_SANITIZE: builds every target of the project with AddressSanitizer and
# UndefinedBehaviorSanitizer, as compile and link options that logo_warnings
# hands to every target linking it (all of ours do). Included by the root
# CMakeLists.txt right after logo_warnings is made; used by scripts/test-sanitize.sh.
option(LOGO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(LOGO_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "LOGO_SANITIZE needs GCC or Clang")
  endif()
  # Undefined behaviour aborts at the first report instead of printing and
  # going on, so a test fails on it.
  set(logo_sanitize_flags
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(logo_warnings INTERFACE ${logo_sanitize_flags})
  target_link_options(logo_warnings INTERFACE ${logo_sanitize_flags})
endif()
