# Lights every example sprite with every example preset, and the example
# sequence along its stroke, once with the native tool and once with the
# Windows tool under wine, and requires the same pixels from both.
# -D: NATIVE_TOOL, WINDOWS_TOOL, PNG_SAME (Windows), EMULATOR, EXAMPLES, WORK
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
if(NOT EXISTS ${NATIVE_TOOL})
  message(FATAL_ERROR "no native tool at ${NATIVE_TOOL}: build the native preset first, "
                      "or set SOLVANE_NATIVE_TOOL")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/native ${WORK}/windows ${WORK}/native/sequence ${WORK}/windows/sequence)

function(light tool_kind out)
  if(tool_kind STREQUAL "native")
    set(command ${NATIVE_TOOL})
  else()
    set(command ${EMULATOR} ${WINDOWS_TOOL})
  endif()
  execute_process(COMMAND ${command} render ${ARGN} -o ${WORK}/${tool_kind}/${out} --quiet
                          --prefs ${WORK}/${tool_kind}/prefs.ini
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool_kind} tool failed on ${out} (${status}): ${said}")
  endif()
endfunction()

set(pairs "")
foreach(sprite orb star scene hero landscape)
  foreach(preset lighted shaded fade haze raytraced combined)
    foreach(kind native windows)
      light(${kind} ${sprite}-${preset}.png ${EXAMPLES}/${sprite}.png
            --preset ${EXAMPLES}/${preset}.light --light 40,30 --set SAMPLESIZE=3)
    endforeach()
    list(APPEND pairs ${sprite}-${preset}.png)
  endforeach()
endforeach()
file(GLOB frames ${EXAMPLES}/sequence/frame*.png)
list(SORT frames)
foreach(kind native windows)
  light(${kind} sequence/ ${frames} --preset ${EXAMPLES}/combined.light
        --stroke ${EXAMPLES}/sequence/stroke.txt --set POSITIONSOURCE=1)
endforeach()
foreach(frame ${frames})
  get_filename_component(name ${frame} NAME)
  list(APPEND pairs sequence/${name})
endforeach()

foreach(pair ${pairs})
  execute_process(COMMAND ${EMULATOR} ${PNG_SAME} ${WORK}/native/${pair} ${WORK}/windows/${pair}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${pair}: ${said}")
  endif()
endforeach()
list(LENGTH pairs count)
message(STATUS "${count} images: the same pixels natively and under wine")
