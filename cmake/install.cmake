# `cmake --install` (and `make install PREFIX=...`): the three programs in
# bin/, the samples (title picture, demo layout and sequence, picture
# libraries) in share/layrun/, from where the installed layrun offers to copy
# them into the folder it is started in; a desktop entry that starts layrun
# in ~/layrun, its icon, the manual pages and the README.
include(GNUInstallDirs)
install(TARGETS layrun pixsmith pixedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SAMPLES_DIR}/layrun.ttl ${DEMO_FILES} ${PICTURE_LIBRARIES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/layrun)
install(FILES data/layrun.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SAMPLES_DIR}/layrun.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES man/layrun.1 man/pixsmith.1 man/pixedit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png" PATTERN "*.gif"
        PATTERN pictures EXCLUDE)
