# Runs "solvane validate --only comma-locale" where no comma-decimal locale
# exists and localedef cannot be found, and requires the scenario to be
# reported as not run, neither passed nor failed, with exit status 3.
#   cmake -DTOOL=solvane -DPLUGIN=libSolvane.so -DLOCALES=empty-folder -P ExpectNotRun.cmake
set(ENV{LOCPATH} ${LOCALES})
set(ENV{PATH} ${LOCALES})
execute_process(COMMAND ${TOOL} validate --plugin ${PLUGIN} --only comma-locale
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 3)
  message(FATAL_ERROR "exit status ${status}, expected 3 (some scenarios not run)")
endif()
if(NOT output MATCHES "\nnot run +comma-locale [^\n]*no locale[^\n]*localedef is not on PATH\n")
  message(FATAL_ERROR "the scenario was not reported as not run, with the reason")
endif()
if(NOT output MATCHES "\n0 of 1 scenarios passed, 1 not run\n")
  message(FATAL_ERROR "the summary does not count the scenario as not run")
endif()
