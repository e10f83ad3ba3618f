# The samples of the run folder and of the installed program, in
# ${SAMPLES_DIR}: the demo layout in 4 colours DEMO.LYT / DEMO.SCR and in 16
# colours DEMOEGA.LYT / DEMOEGA.SCR, and the demo sequence DEMO.ATO, which
# runs on both, drawn and recorded by layrun itself from samples/*.script
# (the title picture layrun.ttl is made beside them, see title.cmake).
set(SAMPLES_DIR ${CMAKE_BINARY_DIR}/samples)
set(DEMO_FILES ${SAMPLES_DIR}/DEMO.LYT ${SAMPLES_DIR}/DEMO.SCR ${SAMPLES_DIR}/DEMO.ATO
    ${SAMPLES_DIR}/DEMOEGA.LYT ${SAMPLES_DIR}/DEMOEGA.SCR)
add_custom_command(OUTPUT ${DEMO_FILES}
  COMMAND ${CMAKE_COMMAND} -DLAYRUN=$<TARGET_FILE:layrun> -DPICTURES_DIR=${PICTURES_DIR}
          -DSCRIPTS_DIR=${CMAKE_CURRENT_SOURCE_DIR}/samples -DWORK_DIR=${CMAKE_BINARY_DIR}/samples-work
          -DOUT_DIR=${SAMPLES_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_demo.cmake
  DEPENDS layrun pictures ${PICTURE_LIBRARIES}
          ${CMAKE_CURRENT_SOURCE_DIR}/samples/demo-layout.script
          ${CMAKE_CURRENT_SOURCE_DIR}/samples/demo-sequence.script
          ${CMAKE_CURRENT_SOURCE_DIR}/samples/display-ega.script
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_demo.cmake
  COMMENT "Demo layout and sequence"
  VERBATIM)
add_custom_target(demo ALL DEPENDS ${DEMO_FILES})

# The README's pictures, dumped by layrun from docs/pictures/*.script into
# ${CMAKE_BINARY_DIR}/docs, and its recordings of NAME.gif.script as
# NAME.gif; `make readme-pictures` copies them into docs/.
file(GLOB README_PICTURE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/pictures/*.script)
set(README_PICTURES)
foreach(script ${README_PICTURE_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  if(script MATCHES "\\.gif\\.script$")
    list(APPEND README_PICTURES ${CMAKE_BINARY_DIR}/docs/${name}.gif)
  else()
    list(APPEND README_PICTURES ${CMAKE_BINARY_DIR}/docs/${name}.png)
  endif()
endforeach()
set(README_SAMPLE_FILES ${SAMPLES_DIR}/layrun.ttl ${DEMO_FILES} ${PICTURE_LIBRARIES})
string(REPLACE ";" "|" README_SAMPLE_LIST "${README_SAMPLE_FILES}")
add_custom_command(OUTPUT ${README_PICTURES}
  COMMAND ${CMAKE_COMMAND} -DLAYRUN=$<TARGET_FILE:layrun> "-DSAMPLE_FILES=${README_SAMPLE_LIST}"
          -DSCRIPTS_DIR=${CMAKE_CURRENT_SOURCE_DIR}/docs/pictures -DWORK_DIR=${CMAKE_BINARY_DIR}/docs-work
          -DOUT_DIR=${CMAKE_BINARY_DIR}/docs -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_pictures.cmake
  DEPENDS layrun title demo pictures ${README_SAMPLE_FILES} ${README_PICTURE_SCRIPTS}
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_pictures.cmake
  COMMENT "README pictures"
  VERBATIM)
add_custom_target(readme_pictures ALL DEPENDS ${README_PICTURES})
# The samples are other targets' outputs: those targets make them first, so
# that their rules never run twice at once.
add_dependencies(readme_pictures title demo pictures)
