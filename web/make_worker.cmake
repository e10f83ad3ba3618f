# Writes the page's service worker from web/service-worker.js: the list of
# the page's files, and a hash of their bytes that names the build (so that a
# new build is a new worker). Run by web/web.cmake after the page is built:
#
#     cmake -DTEMPLATE=web/service-worker.js -DOUT=service-worker.js
#           -DDIR=build-web "-DFILES=index.html;layrun.js;..." -P web/make_worker.cmake
set(hashes "")
set(names "")
foreach(name ${FILES})
  file(SHA256 ${DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(names)
    string(APPEND names ", ")
  endif()
  string(APPEND names "'${name}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 LAYRUN_BUILD)
set(LAYRUN_FILES "${names}")
configure_file(${TEMPLATE} ${OUT}.part @ONLY)
file(RENAME ${OUT}.part ${OUT})
