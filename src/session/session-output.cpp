#include "session/marker-session.hpp"

#include <QMetaObject>

#include <obs-frontend-api.h>

namespace tallyhook {

// Runs on the output's thread: read what is needed now, work on the UI thread.
void MarkerSession::onFileChanged(void *data, calldata_t *calldata)
{
	auto *self = static_cast<MarkerSession *>(data);
	const char *next = nullptr;
	if (!calldata_get_string(calldata, "next_file", &next))
		next = nullptr;
	const QString nextFile = QString::fromUtf8(next ? next : "");
	const qint32 frames = self->timeBase.framesAtCut();
	QMetaObject::invokeMethod(
		self, [self, nextFile, frames] { self->splitRecordingFile(nextFile, frames); }, Qt::QueuedConnection);
}

// Raised where the output starts, once its encoders take frames. An output
// that shares the running stream's encoder begins at the encoder's next
// keyframe, which no count tells: its clock stays on the encoded frames.
void MarkerSession::onActivated(void *data, calldata_t *calldata)
{
	auto *self = static_cast<MarkerSession *>(data);
	obs_output_t *output = static_cast<obs_output_t *>(calldata_ptr(calldata, "output"));
	if (!output)
		return;
	bool shared = false;
	if (OBSOutputAutoRelease stream = obs_frontend_get_streaming_output()) {
		obs_encoder_t *encoder = obs_output_get_video_encoder(output);
		shared = stream.Get() != output && encoder && obs_output_active(stream) &&
			 obs_output_get_video_encoder(stream) == encoder;
	}
	self->timeBase.outputActivated(shared ? nullptr : output);
}

void MarkerSession::onPaused(void *data, calldata_t *)
{
	static_cast<MarkerSession *>(data)->timeBase.outputPaused();
}

void MarkerSession::onResumed(void *data, calldata_t *)
{
	static_cast<MarkerSession *>(data)->timeBase.outputResumed();
}

void MarkerSession::onStopping(void *data, calldata_t *)
{
	static_cast<MarkerSession *>(data)->timeBase.outputStopping();
}

void MarkerSession::onStopped(void *data, calldata_t *)
{
	static_cast<MarkerSession *>(data)->timeBase.outputStopped();
}

void MarkerSession::watchRecordingStart()
{
	activated.Disconnect();
	if (OBSOutputAutoRelease recording = obs_frontend_get_recording_output())
		activated.Connect(obs_output_get_signal_handler(recording), "activate", onActivated, this);
}

void MarkerSession::attachRecordingOutput(obs_output_t *recording)
{
	detachRecordingOutput();
	timeBase.attachOutput(recording);
	if (recording) {
		signal_handler_t *handler = obs_output_get_signal_handler(recording);
		fileChanged.Connect(handler, "file_changed", onFileChanged, this);
		paused.Connect(handler, "pause", onPaused, this);
		resumed.Connect(handler, "unpause", onResumed, this);
		stopping.Connect(handler, "stopping", onStopping, this);
		stopped.Connect(handler, "stop", onStopped, this);
	}
}

void MarkerSession::detachRecordingOutput()
{
	fileChanged.Disconnect();
	paused.Disconnect();
	resumed.Disconnect();
	stopping.Disconnect();
	stopped.Disconnect();
	timeBase.detachOutput();
}

} // namespace tallyhook
