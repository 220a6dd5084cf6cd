#pragma once

namespace tallyhook {

// Marks from anywhere: obs-websocket clients (vendor "tallyhook") add
// markers and read the session, and hear of every marker change; a Hybrid
// MP4 recording (OBS 30.2 and newer) gets a chapter at every START and MARK.

class MarkerSession;

// On the UI thread, once every module is loaded. Logs one line when
// obs-websocket is not there; the panel works as before.
void remote_control_start(MarkerSession *markers);
// At OBS's exit, after the session has ended: obs-websocket is told to stop
// calling into the module, and no more events are sent.
void remote_control_stop();

} // namespace tallyhook
