# The checks of an installed tree, shared by the install check and the
# Debian package check: check_installed_tree(PREFIX LIBRARIES...) fails
# unless PREFIX holds what the README says: the three programs (each of which
# answers --help), the samples in share/layrun (and only them), the desktop
# entry (valid), the icon, the manual pages (groff finds nothing to warn
# about) and the README.
function(check_installed_tree prefix)
  set(samples layrun.ttl DEMO.LYT DEMO.SCR DEMO.ATO DEMOEGA.LYT DEMOEGA.SCR ${ARGN})
  set(expected bin/layrun bin/pixsmith bin/pixedit
    share/applications/layrun.desktop share/icons/hicolor/64x64/apps/layrun.png
    share/man/man1/layrun.1 share/man/man1/pixsmith.1 share/man/man1/pixedit.1
    share/doc/layrun/README.md)
  foreach(name ${samples})
    list(APPEND expected share/layrun/${name})
  endforeach()
  set(missing)
  foreach(path ${expected})
    if(NOT EXISTS ${prefix}/${path})
      list(APPEND missing ${path})
    else()
      file(SIZE ${prefix}/${path} size)
      if(size EQUAL 0)
        list(APPEND missing "${path} (empty)")
      endif()
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "missing from the install tree: ${missing}")
  endif()

  # share/layrun is what the installed layrun offers to copy: the samples alone.
  file(GLOB shipped RELATIVE ${prefix}/share/layrun ${prefix}/share/layrun/*)
  list(SORT shipped)
  list(SORT samples)
  if(NOT shipped STREQUAL samples)
    message(FATAL_ERROR "share/layrun holds ${shipped}, not ${samples}")
  endif()

  foreach(program layrun pixsmith pixedit)
    execute_process(COMMAND ${prefix}/bin/${program} --help RESULT_VARIABLE status OUTPUT_VARIABLE usage)
    if(NOT status EQUAL 0 OR NOT usage MATCHES "${program}")
      message(FATAL_ERROR "installed ${program} --help: status ${status}, ${usage}")
    endif()
  endforeach()

  find_program(DESKTOP_VALIDATE desktop-file-validate)
  if(DESKTOP_VALIDATE)
    execute_process(COMMAND ${DESKTOP_VALIDATE} ${prefix}/share/applications/layrun.desktop
      RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT status EQUAL 0 OR report MATCHES "error")
      message(FATAL_ERROR "layrun.desktop: ${report}")
    endif()
  endif()
  find_program(GROFF groff)
  if(GROFF)
    foreach(page layrun pixsmith pixedit)
      execute_process(COMMAND ${GROFF} -man -ww -z ${prefix}/share/man/man1/${page}.1
        RESULT_VARIABLE status ERROR_VARIABLE warnings)
      if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "${page}.1: ${warnings}")
      endif()
    endforeach()
  endif()
endfunction()
