# Makes the demo layout and sequence with the program itself: runs layrun
# headless on the two scripts in a scratch folder that holds the picture
# libraries, then copies DEMO.LYT, DEMO.SCR and DEMO.ATO into OUT_DIR.
#
#     cmake -DLAYRUN=... -DPICTURES_DIR=... -DSCRIPTS_DIR=... -DWORK_DIR=... -DOUT_DIR=... -P make_demo.cmake
#
# A script that does not end with File > Quit (status 0) fails the build, so
# the samples always match the program.
foreach(var LAYRUN PICTURES_DIR SCRIPTS_DIR WORK_DIR OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_demo.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${OUT_DIR})
file(GLOB libraries ${PICTURES_DIR}/*.pic)
file(COPY ${libraries} DESTINATION ${WORK_DIR})

foreach(script demo-layout demo-sequence)
  execute_process(COMMAND ${LAYRUN} --headless --script ${SCRIPTS_DIR}/${script}.script
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script}.script ended with status ${status}: ${errors}")
  endif()
endforeach()

foreach(name DEMO.LYT DEMO.SCR DEMO.ATO)
  if(NOT EXISTS ${WORK_DIR}/${name})
    message(FATAL_ERROR "the demo scripts did not save ${name}")
  endif()
  file(COPY ${WORK_DIR}/${name} DESTINATION ${OUT_DIR})
endforeach()
