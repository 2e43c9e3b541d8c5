# Runs "solvane validate" with a plug-in whose scenario fails midway, in a
# temporary folder of its own, and requires that folder empty afterwards:
# a failed or crashed scenario leaves none of its scratch files behind.
#   cmake -DTOOL=solvane -DPLUGIN=broken.so -DSCENARIO=name -DTEMP=folder -P ExpectNoLeftovers.cmake
file(REMOVE_RECURSE ${TEMP})
file(MAKE_DIRECTORY ${TEMP})
set(ENV{TMPDIR} ${TEMP})
execute_process(COMMAND ${TOOL} validate --plugin ${PLUGIN} --only ${SCENARIO} --timeout 20
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(status EQUAL 0)
  message(FATAL_ERROR "the scenario passed; it was to fail midway")
endif()
file(GLOB_RECURSE left ${TEMP}/*)
if(left)
  message(FATAL_ERROR "left behind in the temporary folder: ${left}")
endif()
