#pragma once
// The first start of an installed layrun in a folder that lacks sample files.

// Asks once per folder whether to copy the missing sample files (the title
// picture, the demo layout and sequence, the picture libraries) into the
// current folder, and copies them on Y. Asks nothing when the platform
// offers nothing: headless, --no-samples, not installed, asked before, or
// nothing missing. Leaves the text screen cleared.
void offer_samples();
