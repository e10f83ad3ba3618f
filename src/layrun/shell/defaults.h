#pragma once
// File > Default: the settings of the run changed in a small list of
// commands, and saved as the defaults of the next run.
#include "layrun/config/paths.h"

// The settings list; `path` is the data path.
void settings_menu(data_path_text& path);
// File > Default on the data path.
void file_default();
