# The title picture and the application icon: mktitle draws samples/title.txt
# with pictures from the built libraries and writes
# ${CMAKE_BINARY_DIR}/samples/layrun.ttl and layrun.png (with the icon
# enlarged for the web page, layrun-192.png and layrun-512.png).
add_executable(mktitle src/tools/mktitle.cpp)
target_link_libraries(mktitle PRIVATE layrun_core PNG::PNG)

set(TITLE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/samples/title.txt)
set(TITLE_DIR ${CMAKE_BINARY_DIR}/samples)
set(TITLE_FILE ${TITLE_DIR}/layrun.ttl)
set(TITLE_ICON ${TITLE_DIR}/layrun.png)
set(TITLE_WEB_ICONS ${TITLE_DIR}/layrun-192.png ${TITLE_DIR}/layrun-512.png)
add_custom_command(OUTPUT ${TITLE_FILE} ${TITLE_ICON} ${TITLE_WEB_ICONS}
  COMMAND mktitle ${TITLE_SOURCE} ${PICTURES_DIR} ${TITLE_DIR}
  DEPENDS mktitle ${TITLE_SOURCE} ${PICTURE_LIBRARIES}
  COMMENT "Title picture and icon from samples/title.txt"
  VERBATIM)
add_custom_target(title ALL DEPENDS ${TITLE_FILE} ${TITLE_ICON} ${TITLE_WEB_ICONS})
add_dependencies(title pictures)
