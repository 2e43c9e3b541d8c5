# Flags shared by every target of the project's own code, and the folder of
# header-only host libraries that the cross build may see.
# solvane_flags: strict warnings as errors, the project root on the include path.
# solvane_no_exceptions(target): nothing may be thrown inside the plug-in or the toolbox.

add_library(solvane_flags INTERFACE)
target_include_directories(solvane_flags INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(solvane_flags INTERFACE -Wall -Wextra -Wshadow -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 warns of overlapping memcpy inside std::string's own inline code
  # once optimised (GCC bug 105329), on correct code.
  target_compile_options(solvane_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(WIN32)
  # SSE2 doubles as on x86-64, and mingw's C99 stdio rather than msvcrt's.
  # The toolchain file sets the same for every target (GoogleTest too); they
  # are repeated here for a build made with another toolchain file.
  target_compile_options(solvane_flags INTERFACE -msse2 -mfpmath=sse)
  target_compile_definitions(solvane_flags INTERFACE __USE_MINGW_ANSI_STDIO=1)
  target_link_options(solvane_flags INTERFACE -static)
  # -static does not reach a library named by its full path: let find_library
  # and the find modules (zlib) pick the static archive, not the import
  # library of a DLL that would then have to ship beside the program.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()

function(solvane_no_exceptions target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# solvane_host_headers: header-only Debian libraries (CLI11 in CLI/, stb in
# stb/). Natively they are on the default include path already. The cross
# compiler must never see /usr/include itself (glibc's headers would shadow
# mingw's), so it gets a folder holding only symlinks to these, searched
# after its own headers. SOLVANE_HOST_HEADERS_DIR names that folder.
set(SOLVANE_HOST_HEADER_LIBS CLI stb CACHE STRING
  "Folders of /usr/include that the cross build reaches through symlinks")
add_library(solvane_host_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(SOLVANE_HOST_HEADERS_DIR ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${SOLVANE_HOST_HEADERS_DIR})
  foreach(lib ${SOLVANE_HOST_HEADER_LIBS})
    if(EXISTS /usr/include/${lib})
      file(CREATE_LINK /usr/include/${lib} ${SOLVANE_HOST_HEADERS_DIR}/${lib} SYMBOLIC)
    else()
      message(WARNING "/usr/include/${lib} is missing; the cross build cannot use it")
    endif()
  endforeach()
  target_compile_options(solvane_host_headers INTERFACE "SHELL:-idirafter ${SOLVANE_HOST_HEADERS_DIR}")
  # The tool looks for CLI/CLI.hpp here.
  if(NOT SOLVANE_CLI11_INCLUDE)
    set(SOLVANE_CLI11_INCLUDE ${SOLVANE_HOST_HEADERS_DIR} CACHE PATH
      "Folder holding CLI/CLI.hpp for the cross build" FORCE)
  endif()
endif()
