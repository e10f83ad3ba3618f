#pragma once
// The page's Record button (web/record.js, through the exported
// layrun_record_toggle): the browser back end asks in its wait whether it
// was pressed since it last asked, and starts or stops a recording then
// (recording_toggle).
bool web_record_toggle_asked();
