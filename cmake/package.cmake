# The Debian package: `make deb` (cpack -G DEB in the build folder) packs
# what the install rules (install.cmake) install, under /usr, into
# layrun_VERSION_ARCH.deb: the three programs, the samples in
# /usr/share/layrun (where the packaged layrun, as any installed one, finds
# them beside its bin folder), the desktop entry and icon, the manual pages
# and the README. dpkg-shlibdeps names the runtime packages of the libraries
# the programs link (SDL2, libpng, giflib, the C and C++ runtimes) in Depends.
set(LAYRUN_VERSION 1.0.0)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME layrun)
set(CPACK_PACKAGE_VERSION ${LAYRUN_VERSION})
set(CPACK_PACKAGE_VENDOR "The layrun developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "model-railway layout designer and train simulator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package's programs do not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The layrun developers <layrun@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description, below the summary line.
set(CPACK_PACKAGE_DESCRIPTION "layrun draws model-railway layouts on a 40 x 25 grid of a 4-colour (CGA) or
16-colour (EGA) screen of 320 x 200 pixels: track, switches labelled a..z,
stations, paint, captions and pictures from picture libraries. Then it runs
up to four trains on the layout by hand, or replays a recorded run.
It comes with the picture tools pixsmith and pixedit, a demo layout and a
demo sequence.")

include(CPack)
