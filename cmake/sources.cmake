# Every source file of the programs, listed by the library it belongs to,
# For the native build (CMakeLists.txt) and the browser build (web/web.cmake).
# A new file is one line here.

# The emulated PC and what all its back ends share (no SDL)
set(PLATFORM_MACHINE_SOURCES
  src/platform/clock.cpp
  src/platform/dos_file.cpp
  src/platform/dos_names.cpp
  src/platform/dos_search.cpp
  src/platform/dump.cpp
  src/platform/fault_seam.cpp
  src/platform/file_commit.cpp
  src/platform/file_tidy.cpp
  src/platform/host_paths.cpp
  src/platform/host_signals.cpp
  src/platform/keyboard.cpp
  src/platform/mouse.cpp
  src/platform/paced_backend.cpp
  src/platform/palette.cpp
  src/platform/picture_changes.cpp
  src/platform/printer.cpp
  src/platform/program_state.cpp
  src/platform/render.cpp
  src/platform/samples.cpp
  src/platform/screen_recording.cpp
  src/platform/script.cpp
  src/platform/script_player.cpp
  src/platform/speaker.cpp
  src/platform/start.cpp
  src/platform/text_font.cpp
  src/platform/video.cpp
)
# A recording's GIF as a host file, with giflib (the native builds; the browser's is web_gif.cpp)
set(PLATFORM_GIF_SOURCES
  src/platform/gif_file.cpp
)
# The headless back end: a script in, dumps out, virtual time
set(PLATFORM_HEADLESS_SOURCES
  src/platform/headless/backend_headless.cpp
)
# The window back end: SDL2
set(PLATFORM_WINDOW_SOURCES
  src/platform/window/backend_window.cpp
  src/platform/window/window_icons.cpp
  src/platform/window/window_keyboard.cpp
  src/platform/window/window_mouse.cpp
  src/platform/window/window_picture.cpp
  src/platform/window/window_sound.cpp
)
# The browser back end: emscripten (web/web.cmake); web_keyboard.cpp is plain C++ and tested natively too
set(PLATFORM_WEB_SOURCES
  src/platform/web/backend_web.cpp
  src/platform/web/web_files.cpp
  src/platform/web/web_gif.cpp
  src/platform/web/web_keyboard.cpp
  src/platform/web/web_picture.cpp
  src/platform/web/web_sound.cpp
)
# The keyboard and screen library of the three programs
set(SHARED_SOURCES
  src/io/io.cpp
  src/g2/g2_graphics.cpp
  src/g2/g2_text.cpp
  src/g2/g2_window.cpp
)
# The picture record format and the brushes
set(PICLIB_SOURCES
  src/piclib/brushes.cpp
  src/piclib/piclib.cpp
)
# layrun's program logic, one folder per subsystem (main.cpp apart)
set(LAYRUN_SOURCES
  src/layrun/config/layout_model.cpp
  src/layrun/config/paths.cpp
  src/layrun/config/refusal.cpp
  src/layrun/config/settings.cpp
  src/layrun/editor/erase.cpp
  src/layrun/editor/fill_tool.cpp
  src/layrun/editor/label_tool.cpp
  src/layrun/editor/layout_tool.cpp
  src/layrun/editor/library_tool.cpp
  src/layrun/editor/paint_tool.cpp
  src/layrun/editor/station_tool.cpp
  src/layrun/editor/text_tool.cpp
  src/layrun/editor/tool_shell.cpp
  src/layrun/editor/undo.cpp
  src/layrun/files/file_select.cpp
  src/layrun/files/layout_codec.cpp
  src/layrun/files/layout_file.cpp
  src/layrun/files/print.cpp
  src/layrun/pointer/pointer.cpp
  src/layrun/screen/fonts.cpp
  src/layrun/screen/screen.cpp
  src/layrun/screen/text.cpp
  src/layrun/screen/track_pieces.cpp
  src/layrun/shell/defaults.cpp
  src/layrun/shell/file_checks.cpp
  src/layrun/shell/help.cpp
  src/layrun/shell/menu.cpp
  src/layrun/shell/menu_table.cpp
  src/layrun/shell/samples.cpp
  src/layrun/shell/startup.cpp
  src/layrun/shell/title.cpp
  src/layrun/sim/auto_file.cpp
  src/layrun/sim/auto_menu.cpp
  src/layrun/sim/engine.cpp
  src/layrun/sim/placement.cpp
  src/layrun/sim/run_key.cpp
  src/layrun/sim/run_loop.cpp
  src/layrun/sim/setup.cpp
  src/layrun/sim/tables.cpp
)
# The picture maker
set(PIXSMITH_SOURCES
  src/pixsmith/pixsmith.cpp
)
# The picture library editor
set(PIXEDIT_SOURCES
  src/pixedit/pixedit.cpp
)

foreach(list PLATFORM_MACHINE_SOURCES PLATFORM_GIF_SOURCES PLATFORM_HEADLESS_SOURCES PLATFORM_WINDOW_SOURCES
        PLATFORM_WEB_SOURCES
        SHARED_SOURCES PICLIB_SOURCES LAYRUN_SOURCES PIXSMITH_SOURCES PIXEDIT_SOURCES)
  list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/)
endforeach()
