# The browser build, configured with emscripten's CMake wrapper:
#
#     emcmake cmake -S . -B build-web -DLAYRUN_SAMPLES_FROM=build
#
# makes layrun.js (with the page's own code, web/storage.js, web/page.js and
# web/record.js, and the npm packages it uses), layrun.wasm, the data
# package layrun.data with the sample files, the page index.html, its web
# app manifest (manifest.webmanifest) with the program's icon (layrun.png,
# and enlarged layrun-192.png and layrun-512.png), and its service worker
# service-worker.js, which keeps all of these for use offline.
# The sample files (the picture libraries, the title picture, the demo layout
# and sequence) are made by tools that run on the host, so they come from a
# native build made first, LAYRUN_SAMPLES_FROM. The scripts of web/tests are
# the browser test's, not the page's: the test serves them itself, and the
# page as built has no scripts/ folder.
#
# The program logic is the native build's; of the platform layer the window
# back end (SDL) is left out and src/platform/web takes its place.
set(LAYRUN_SAMPLES_FROM "" CACHE PATH "The native build whose pictures/ and samples/ the page carries")
if(NOT LAYRUN_SAMPLES_FROM OR NOT EXISTS ${LAYRUN_SAMPLES_FROM}/samples/layrun.ttl)
  message(FATAL_ERROR "the browser build needs -DLAYRUN_SAMPLES_FROM=a native build folder with its samples made")
endif()

include(cmake/sources.cmake)
set(WEB_PLATFORM_SOURCES ${PLATFORM_MACHINE_SOURCES} ${PLATFORM_HEADLESS_SOURCES} ${PLATFORM_WEB_SOURCES})
set(WEB_SHARED_SOURCES ${SHARED_SOURCES} ${PICLIB_SOURCES})
set(WEB_LAYRUN_SOURCES ${LAYRUN_SOURCES})
include(cmake/help_texts.cmake)

# The data package's files, gathered in one folder.
set(WEB_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
file(GLOB WEB_SAMPLE_FILES ${LAYRUN_SAMPLES_FROM}/pictures/*.pic)
list(APPEND WEB_SAMPLE_FILES ${LAYRUN_SAMPLES_FROM}/samples/layrun.ttl ${LAYRUN_SAMPLES_FROM}/samples/DEMO.LYT
     ${LAYRUN_SAMPLES_FROM}/samples/DEMO.SCR ${LAYRUN_SAMPLES_FROM}/samples/DEMO.ATO
     ${LAYRUN_SAMPLES_FROM}/samples/DEMOEGA.LYT ${LAYRUN_SAMPLES_FROM}/samples/DEMOEGA.SCR)
set(WEB_PACKAGE_FILES)
foreach(file ${WEB_SAMPLE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${WEB_PACKAGE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${WEB_PACKAGE_DIR}/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND WEB_PACKAGE_FILES ${WEB_PACKAGE_DIR}/${name})
endforeach()
add_custom_target(web_package DEPENDS ${WEB_PACKAGE_FILES})

# The npm packages of the page (web/package.json, at the versions of
# web/package-lock.json), installed with `npm ci` into the build's folder:
# omggif encodes the recordings of the screen (record.js).
set(WEB_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
set(WEB_OMGGIF_JS ${WEB_NPM_DIR}/node_modules/omggif/omggif.js)
add_custom_command(OUTPUT ${WEB_OMGGIF_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/package.json
          ${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json ${WEB_NPM_DIR}/
  COMMAND npm ci --prefix ${WEB_NPM_DIR} --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_OMGGIF_JS}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/package.json ${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json
  COMMENT "npm packages of the page"
  VERBATIM)
add_custom_target(web_npm DEPENDS ${WEB_OMGGIF_JS})

add_executable(layrun src/layrun/shell/main.cpp ${WEB_PLATFORM_SOURCES} ${WEB_SHARED_SOURCES}
               ${WEB_LAYRUN_SOURCES} ${HELP_SOURCE})
target_include_directories(layrun PRIVATE src)
add_dependencies(layrun web_package web_npm)
# The page's code in the order it runs: the encoder, the storage, the page,
# its recordings.
set(WEB_PAGE_JS ${WEB_OMGGIF_JS} ${CMAKE_CURRENT_SOURCE_DIR}/web/storage.js ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
    ${CMAKE_CURRENT_SOURCE_DIR}/web/record.js)
set(WEB_PRE_JS)
foreach(js ${WEB_PAGE_JS})
  list(APPEND WEB_PRE_JS "SHELL:--pre-js ${js}")   # SHELL: keeps each repeated option
endforeach()
target_link_options(layrun PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  ${WEB_PRE_JS}
  "SHELL:--preload-file ${WEB_PACKAGE_DIR}@/samples")
set_target_properties(layrun PROPERTIES SUFFIX ".js" LINK_DEPENDS "${WEB_PAGE_JS};${WEB_PACKAGE_FILES}")

# The page, its manifest and its icons. A scripts/ folder that an older
# build copied here goes: what this folder holds is what a visitor is given.
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/scripts)
set(WEB_PAGE_FILES)
foreach(source web/index.html web/manifest.webmanifest ${LAYRUN_SAMPLES_FROM}/samples/layrun.png
        ${LAYRUN_SAMPLES_FROM}/samples/layrun-192.png ${LAYRUN_SAMPLES_FROM}/samples/layrun-512.png)
  get_filename_component(name ${source} NAME)
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${path} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${path} VERBATIM)
  list(APPEND WEB_PAGE_FILES ${name})
endforeach()
list(TRANSFORM WEB_PAGE_FILES PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE WEB_PAGE_PATHS)
add_custom_target(web_page ALL DEPENDS ${WEB_PAGE_PATHS})

# The service worker, with the list of every file the page is made of and
# the hash of their bytes as the build's name.
set(WEB_KEPT_FILES ${WEB_PAGE_FILES} layrun.js layrun.wasm layrun.data)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/web/service-worker.js
          -DOUT=${CMAKE_BINARY_DIR}/service-worker.js -DDIR=${CMAKE_BINARY_DIR} "-DFILES=${WEB_KEPT_FILES}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/web/make_worker.cmake
  DEPENDS layrun ${WEB_PAGE_PATHS} ${CMAKE_CURRENT_SOURCE_DIR}/web/service-worker.js
          ${CMAKE_CURRENT_SOURCE_DIR}/web/make_worker.cmake
  COMMENT "The page's service worker"
  VERBATIM)
add_custom_target(web_worker ALL DEPENDS ${CMAKE_BINARY_DIR}/service-worker.js)
