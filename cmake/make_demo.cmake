# Makes the demo layouts and sequence with the program itself: runs layrun
# headless on the scripts in scratch folders that hold the picture libraries,
# then copies the results into OUT_DIR:
#   - DEMO.LYT, DEMO.SCR: demo-layout.script drawn in 4 colours (CGA), and
#     DEMO.ATO, demo-sequence.script recorded on it;
#   - DEMOEGA.LYT, DEMOEGA.SCR: the same demo-layout.script drawn in 16
#     colours (EGA, set by display-ega.script), with the 16-colour pictures
#     of the libraries. Its track plan must be DEMO's, so that DEMO.ATO runs
#     on both.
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

# Runs each script of `scripts`, in order, in a fresh folder `dir` holding the
# picture libraries.
function(run_scripts dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(GLOB libraries ${PICTURES_DIR}/*.pic)
  file(COPY ${libraries} DESTINATION ${dir})
  foreach(script ${ARGN})
    execute_process(COMMAND ${LAYRUN} --headless --script ${SCRIPTS_DIR}/${script}.script
      WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE status
      ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${script}.script ended with status ${status}: ${errors}")
    endif()
  endforeach()
endfunction()

# Copies `from` in `dir` to OUT_DIR/`to`.
function(take dir from to)
  if(NOT EXISTS ${dir}/${from})
    message(FATAL_ERROR "the demo scripts did not save ${from} in ${dir}")
  endif()
  configure_file(${dir}/${from} ${OUT_DIR}/${to} COPYONLY)
endfunction()

file(MAKE_DIRECTORY ${OUT_DIR})
run_scripts(${WORK_DIR}/cga demo-layout demo-sequence)
run_scripts(${WORK_DIR}/ega display-ega demo-layout)
foreach(name DEMO.LYT DEMO.SCR DEMO.ATO)
  take(${WORK_DIR}/cga ${name} ${name})
endforeach()
take(${WORK_DIR}/ega DEMO.LYT DEMOEGA.LYT)
take(${WORK_DIR}/ega DEMO.SCR DEMOEGA.SCR)

file(SHA256 ${OUT_DIR}/DEMO.LYT cga_plan)
file(SHA256 ${OUT_DIR}/DEMOEGA.LYT ega_plan)
if(NOT cga_plan STREQUAL ega_plan)
  message(FATAL_ERROR "DEMOEGA.LYT is not DEMO.LYT: the two demo layouts must have one track plan")
endif()
