# Runs the table check on every .exe and .dll of a folder: each may import
# only the allowed DLLs, so none needs a compiler runtime DLL beside it.
# Owns nothing. Parameters: OBJDUMP, DIR, ALLOWED_DLLS (comma-separated),
# CHECK (the path of CheckDllTables.cmake).
cmake_minimum_required(VERSION 3.25)

file(GLOB binaries "${DIR}/*.exe" "${DIR}/*.dll")
if(NOT binaries)
  message(FATAL_ERROR "FAIL: no .exe or .dll in ${DIR}")
endif()
set(bad "")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DBINARY=${binary}
      -DALLOWED_DLLS=${ALLOWED_DLLS} -P ${CHECK}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message("${out}")
    list(APPEND bad "${binary}")
  endif()
endforeach()
list(LENGTH binaries n)
if(bad)
  message("FAIL: of ${n} binaries these import more than ${ALLOWED_DLLS}: ${bad}")
  message(FATAL_ERROR "some binaries need more DLLs than they may")
endif()
message("${n} binaries import only from ${ALLOWED_DLLS}")
