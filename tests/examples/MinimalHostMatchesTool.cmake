# Lights each example sprite with the minimal host and with solvane render
# given the settings the minimal host's preference store answers, the
# pixels in the same byte order and passed as they are, and requires the
# same pixels from both; and a lit image that differs from its input.
# -D: HOST, TOOL, PLUGIN (the library for the host), PNG_SAME, EMULATOR, EXAMPLES, WORK
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE said
                  ERROR_VARIABLE said)
  set(status ${status} PARENT_SCOPE)
  set(said "${said}" PARENT_SCOPE)
  if(NOT status EQUAL 0 AND NOT what STREQUAL "compare")
    message(FATAL_ERROR "${what} failed (${status}): ${ARGN}\n${said}")
  endif()
endfunction()

foreach(sprite orb star scene hero landscape)
  set(input ${EXAMPLES}/${sprite}.png)
  run(minimal-host ${HOST} ${PLUGIN} ${input} ${WORK}/${sprite}-host.png)
  run(solvane ${TOOL} render ${input} -o ${WORK}/${sprite}-tool.png --quiet
      --channels RGBA --alpha premultiplied
      --set LIGHTEN=1 --set DARKEN=1 --set FORCE=60 --set SAMPLESIZE=2 --set SHADEFORCE=100)
  run(compare ${PNG_SAME} ${WORK}/${sprite}-host.png ${WORK}/${sprite}-tool.png)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${sprite}: the minimal host's pixels are not the tool's: ${said}")
  endif()
  run(compare ${PNG_SAME} ${WORK}/${sprite}-host.png ${input})
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${sprite}: the minimal host left the image as it was (${status})")
  endif()
endforeach()
