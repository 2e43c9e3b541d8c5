# Flags shared by every target of the project's own code.
# solvane_strict(target): strict warnings as errors.
# solvane_no_exceptions(target): nothing may be thrown inside the plug-in or the toolbox.

add_library(solvane_flags INTERFACE)
target_include_directories(solvane_flags INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(solvane_flags INTERFACE -Wall -Wextra -Wshadow -Werror)
if(WIN32)
  # SSE2 doubles as on x86-64, and mingw's C99 stdio rather than msvcrt's.
  target_compile_options(solvane_flags INTERFACE -msse2 -mfpmath=sse)
  target_compile_definitions(solvane_flags INTERFACE __USE_MINGW_ANSI_STDIO=1)
  target_link_options(solvane_flags INTERFACE -static)
endif()

function(solvane_no_exceptions target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()
