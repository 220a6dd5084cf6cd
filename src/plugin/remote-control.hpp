#pragma once

#include "plugin/websocket-vendor.hpp"

#include <functional>
#include <memory>

namespace tallyhook {

class LiveClips;
class MarkerSession;

// Marks from anywhere: obs-websocket clients (vendor "tallyhook") add
// markers, read the session and ask for clip files, and hear of every marker
// change and clip file; a Hybrid
// MP4 recording (OBS 30.2 and newer) gets a chapter at every START and MARK.
// The requests run on obs-websocket's worker threads and reach the session
// only through its clock and queued calls; the session must outlive this.
class RemoteControl {
public:
	RemoteControl(MarkerSession &session, LiveClips &clips);
	~RemoteControl();
	RemoteControl(const RemoteControl &) = delete;
	RemoteControl &operator=(const RemoteControl &) = delete;

	// On the UI thread, once every module is loaded. Logs one line when
	// obs-websocket is not there; everything else works as before.
	void start();
	// At OBS's exit, after the session has ended: obs-websocket is told to
	// stop calling into the module, and no more events are sent.
	void stop();

	// On the UI thread, before a request changes the session: the events of
	// its changes wait until the returned call is made. The request's
	// worker queues that call to the UI thread once its answer is filled
	// in, so that obs-websocket sends the answer first. An event sent
	// before it would hold the answer back: the socket waits for the
	// client to acknowledge the event, and a client waiting for its answer
	// acknowledges late (some 40 ms).
	std::function<void()> holdEvents();

	MarkerSession &session;
	// Clip files for CutClip; their ClipFileWritten and ClipFileFailed events.
	LiveClips &clips;

private:
	class Follower;

	WebSocketVendor vendor;
	std::unique_ptr<Follower> follower;
};

} // namespace tallyhook
