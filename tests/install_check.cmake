# Installs the build into a scratch prefix and checks that the tree holds what
# the README says: the three programs, the samples in share/layrun (and only
# them), the desktop entry, the icon, the manual pages and the README
# (installed_tree.cmake).
#
#     cmake -DBUILD_DIR=... -DPREFIX=... -DLIBRARIES="a.pic|b.pic|..." -P install_check.cmake
foreach(var BUILD_DIR PREFIX LIBRARIES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

check_installed_tree(${PREFIX} ${LIBRARIES})
file(REMOVE_RECURSE ${PREFIX})
