# Builds the Debian package from the build's install rules and checks it:
# its name, its control fields (the runtime packages of SDL2, libpng and
# giflib among its dependencies), its contents (exactly the install tree, under /usr,
# owned by root), and the programs unpacked from it into a scratch root: the
# tree checks of installed_tree.cmake, the first start in a folder without
# samples (the window on SDL's window-less driver, the question answered Y),
# and a headless run there, whose dumps must be those of the build's layrun.
#
#     cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DVERSION=... -DLIBRARIES="a.pic|b.pic|..."
#           -P deb_check.cmake
foreach(var BUILD_DIR WORK_DIR CPACK VERSION LIBRARIES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "deb_check.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")

foreach(tool dpkg dpkg-deb dpkg-shlibdeps file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "the package check needs `${tool}` (scripts/install-deps.sh installs it)")
  endif()
endforeach()

# Runs a command; fails unless its status is 0. The output goes into `out`.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${output}${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# ---- the package and its name
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK_DIR}/out WORKING_DIRECTORY ${BUILD_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR errors MATCHES "CPack Warning|CPackDeb: file utility is not available")
  message(FATAL_ERROR "cpack -G DEB: status ${status}\n${output}${errors}")
endif()
run(arch ${found_dpkg} --print-architecture)
string(STRIP "${arch}" arch)
file(GLOB packages RELATIVE ${WORK_DIR}/out ${WORK_DIR}/out/*.deb)
if(NOT packages STREQUAL "layrun_${VERSION}_${arch}.deb")
  message(FATAL_ERROR "cpack made ${packages}, not layrun_${VERSION}_${arch}.deb")
endif()
set(deb ${WORK_DIR}/out/${packages})

# ---- the control fields
foreach(field Package Version Architecture Maintainer Section Description Depends)
  run(value ${found_dpkg-deb} -f ${deb} ${field})
  string(STRIP "${value}" ${field})
endforeach()
foreach(pair "Package|layrun" "Version|${VERSION}" "Architecture|${arch}" "Section|games")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 field)
  list(GET pair 1 want)
  if(NOT "${${field}}" STREQUAL want)
    message(FATAL_ERROR "the package's ${field} is `${${field}}`, not `${want}`")
  endif()
endforeach()
if(NOT Maintainer MATCHES "^[^<]+ <[^@>]+@[^>]+>$")
  message(FATAL_ERROR "the package's Maintainer `${Maintainer}` is not `NAME <ADDRESS>`")
endif()
if(NOT Description MATCHES "^model-railway layout designer and train simulator\n .+")
  message(FATAL_ERROR "the package's Description has no summary line and long text: ${Description}")
endif()
# The runtime packages of the libraries the programs link, as dpkg-shlibdeps
# names them (libpng's may carry the t64 ending of newer releases).
foreach(runtime "libsdl2-2\\.0-0" "libpng16-16(t64)?" "libgif7" "libc6" "libstdc\\+\\+6")
  if(NOT Depends MATCHES "(^|, )${runtime}( \\(>= [^)]+\\))?(,|$)")
    message(FATAL_ERROR "the package's Depends names no ${runtime}: `${Depends}`")
  endif()
endforeach()

# ---- the contents: the install tree under /usr, owned by root, written by
# root alone, the programs executable
run(listing ${found_dpkg-deb} -c ${deb})
string(REPLACE "\n" ";" listing "${listing}")
set(packed)
foreach(entry ${listing})
  if(NOT entry MATCHES "^([-dlrwxst]+) +([^ ]+) +[0-9]+ +[-0-9]+ +[:0-9]+ +\\./(.*)$")
    message(FATAL_ERROR "a line of dpkg-deb -c that is not an entry: ${entry}")
  endif()
  set(mode ${CMAKE_MATCH_1})
  set(owner ${CMAKE_MATCH_2})
  set(path ${CMAKE_MATCH_3})
  if(NOT owner STREQUAL "root/root" OR mode MATCHES "^.....w|^........w")
    message(FATAL_ERROR "packed as ${mode} ${owner}: ${path}")
  endif()
  if(NOT path MATCHES "^usr/")
    message(FATAL_ERROR "packed outside /usr: ${path}")
  endif()
  if(mode MATCHES "^-")
    string(REGEX REPLACE "^usr/" "" path "${path}")
    list(APPEND packed ${path})
    if(path MATCHES "^bin/" AND NOT mode STREQUAL "-rwxr-xr-x")
      message(FATAL_ERROR "the program ${path} is packed as ${mode}")
    endif()
  endif()
endforeach()
run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/tree)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/tree ${WORK_DIR}/tree/*)
list(SORT installed)
list(SORT packed)
if(NOT packed STREQUAL installed)
  message(FATAL_ERROR "the package holds\n  ${packed}\nthe install tree\n  ${installed}")
endif()

# ---- unpacked into a scratch root: the tree as installed; the same files
# but for the programs, which the package holds stripped
run(ignored ${found_dpkg} -x ${deb} ${WORK_DIR}/root)
set(usr ${WORK_DIR}/root/usr)
check_installed_tree(${usr} ${LIBRARIES})
foreach(path ${installed})
  if(NOT path MATCHES "^bin/")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${usr}/${path} ${WORK_DIR}/tree/${path}
      RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "the package's ${path} is not the installed one")
    endif()
  endif()
endforeach()

# ---- the unpacked layrun at work. Its first start with the window in an
# empty folder asks to copy the samples; Y copies them from its share folder.
set(folder ${WORK_DIR}/home/layrun)
file(MAKE_DIRECTORY ${folder})
set(quit "key Right\nkey Down\nkey Down 5\nkey Enter\n")
file(WRITE ${WORK_DIR}/first.script "dump question.txt\nkey y\ndump first-title.pix\nkey Space\n${quit}")
run(ignored ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=${WORK_DIR}/home
  XDG_STATE_HOME=${WORK_DIR}/state ${usr}/bin/layrun --script ${WORK_DIR}/first.script
  WORKING_DIRECTORY ${folder})
file(READ ${folder}/question.txt question)
if(NOT question MATCHES "Copy the demo layout, title picture and picture libraries to this folder<Y/N>\\?")
  message(FATAL_ERROR "the first start did not ask to copy the samples:\n${question}")
endif()
file(GLOB samples RELATIVE ${usr}/share/layrun ${usr}/share/layrun/*)
foreach(name ${samples})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${usr}/share/layrun/${name} ${folder}/${name}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the first start did not copy ${name} from the package's share folder")
  endif()
endforeach()
file(READ ${WORK_DIR}/state/layrun/samples-offered asked)
if(NOT asked STREQUAL "${folder}\n")
  message(FATAL_ERROR "samples-offered holds `${asked}`, not the folder")
endif()

# Headless there: the title, and the demo layout in the track editor, as the
# build's own layrun shows them with the samples of the install tree.
file(WRITE ${WORK_DIR}/demo.script "dump title.pix\nkey Space\n"
  "key Right\nkey Down\nkey Down 2\nkey Enter\nkey Enter\nkey Space\n"   # File > Load DEMO
  "key Right 2\nkey Down\nkey Enter\ndump editor.pix\nkey Esc\n${quit}")  # Create > Layout
file(MAKE_DIRECTORY ${WORK_DIR}/reference)
file(GLOB reference_samples ${WORK_DIR}/tree/share/layrun/*)
file(COPY ${reference_samples} DESTINATION ${WORK_DIR}/reference)
run(ignored ${BUILD_DIR}/layrun --headless --script ${WORK_DIR}/demo.script WORKING_DIRECTORY ${WORK_DIR}/reference)
run(ignored ${usr}/bin/layrun --headless --script ${WORK_DIR}/demo.script WORKING_DIRECTORY ${folder})
foreach(pair "first-title.pix|title.pix" "title.pix|title.pix" "editor.pix|editor.pix")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 dump)
  list(GET pair 1 reference)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${folder}/${dump} ${WORK_DIR}/reference/${reference}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the packaged layrun's ${dump} is not the build's ${reference}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
