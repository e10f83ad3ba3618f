# Installs the build into a scratch prefix and checks that the tree holds what
# the README says: the three programs, the samples in share/layrun (and only
# them), the desktop entry, the icon, the manual pages and the README.
#
#     cmake -DBUILD_DIR=... -DPREFIX=... -DLIBRARIES="a.pic|b.pic|..." -P install_check.cmake
foreach(var BUILD_DIR PREFIX LIBRARIES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

set(samples layrun.ttl DEMO.LYT DEMO.SCR DEMO.ATO DEMOEGA.LYT DEMOEGA.SCR ${LIBRARIES})
set(expected bin/layrun bin/pixsmith bin/pixedit
  share/applications/layrun.desktop share/icons/hicolor/64x64/apps/layrun.png
  share/man/man1/layrun.1 share/man/man1/pixsmith.1 share/man/man1/pixedit.1
  share/doc/layrun/README.md)
foreach(name ${samples})
  list(APPEND expected share/layrun/${name})
endforeach()
set(missing)
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    list(APPEND missing ${path})
  else()
    file(SIZE ${PREFIX}/${path} size)
    if(size EQUAL 0)
      list(APPEND missing "${path} (empty)")
    endif()
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from the install tree: ${missing}")
endif()

# share/layrun is what the installed layrun offers to copy: the samples alone.
file(GLOB shipped RELATIVE ${PREFIX}/share/layrun ${PREFIX}/share/layrun/*)
list(SORT shipped)
list(SORT samples)
if(NOT shipped STREQUAL samples)
  message(FATAL_ERROR "share/layrun holds ${shipped}, not ${samples}")
endif()

foreach(program layrun pixsmith pixedit)
  execute_process(COMMAND ${PREFIX}/bin/${program} --help RESULT_VARIABLE status OUTPUT_VARIABLE usage)
  if(NOT status EQUAL 0 OR NOT usage MATCHES "${program}")
    message(FATAL_ERROR "installed ${program} --help: status ${status}, ${usage}")
  endif()
endforeach()

find_program(DESKTOP_VALIDATE desktop-file-validate)
if(DESKTOP_VALIDATE)
  execute_process(COMMAND ${DESKTOP_VALIDATE} ${PREFIX}/share/applications/layrun.desktop
    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT status EQUAL 0 OR report MATCHES "error")
    message(FATAL_ERROR "layrun.desktop: ${report}")
  endif()
endif()
find_program(GROFF groff)
if(GROFF)
  foreach(page layrun pixsmith pixedit)
    execute_process(COMMAND ${GROFF} -man -ww -z ${PREFIX}/share/man/man1/${page}.1
      RESULT_VARIABLE status ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page}.1: ${warnings}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${PREFIX})
