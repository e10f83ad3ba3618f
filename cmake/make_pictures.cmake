# Makes the README's pictures from headless dumps: runs layrun on each
# docs/pictures/NAME.script in a scratch folder holding the samples and the
# picture libraries, and copies the pictures it dumped into OUT_DIR. print.script
# prints with --printer print.prn, whose page picture becomes print.png. A
# NAME.gif.script is recorded instead (--record NAME.gif), and NAME.gif is
# what it makes.
#
#     cmake -DLAYRUN=... -DSAMPLE_FILES="a|b|..." -DSCRIPTS_DIR=... -DWORK_DIR=... -DOUT_DIR=... -P make_pictures.cmake
foreach(var LAYRUN SAMPLE_FILES SCRIPTS_DIR WORK_DIR OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_pictures.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "|" ";" SAMPLE_FILES "${SAMPLE_FILES}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${OUT_DIR})
file(COPY ${SAMPLE_FILES} DESTINATION ${WORK_DIR})

file(GLOB scripts ${SCRIPTS_DIR}/*.script)
foreach(script ${scripts})
  get_filename_component(name ${script} NAME_WE)
  set(extra)
  set(made ${name}.png)
  if(name STREQUAL "print")
    set(extra --printer print.prn)
  elseif(script MATCHES "\\.gif\\.script$")
    set(made ${name}.gif)
    set(extra --record ${made})
  endif()
  execute_process(COMMAND ${LAYRUN} --headless --script ${script} ${extra}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status
    OUTPUT_QUIET
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}.script ended with status ${status}: ${errors}")
  endif()
  if(name STREQUAL "print")
    file(RENAME ${WORK_DIR}/print.prn.png ${WORK_DIR}/print.png)
  endif()
  if(NOT EXISTS ${WORK_DIR}/${made})
    message(FATAL_ERROR "${script} made no ${made}")
  endif()
  file(COPY ${WORK_DIR}/${made} DESTINATION ${OUT_DIR})
endforeach()
