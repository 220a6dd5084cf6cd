#include "session/marker-session.hpp"

#include <QMetaObject>

namespace tallyhook {

// Runs on the output's thread: read what is needed now, work on the UI thread.
void MarkerSession::onFileChanged(void *data, calldata_t *calldata)
{
	auto *self = static_cast<MarkerSession *>(data);
	const char *next = nullptr;
	if (!calldata_get_string(calldata, "next_file", &next))
		next = nullptr;
	const QString nextFile = QString::fromUtf8(next ? next : "");
	qint32 frames = 0;
	{
		std::lock_guard<std::mutex> lock(self->clockMutex);
		if (self->output)
			frames = obs_output_get_total_frames(self->output);
	}
	QMetaObject::invokeMethod(
		self, [self, nextFile, frames] { self->splitRecordingFile(nextFile, frames); }, Qt::QueuedConnection);
}

void MarkerSession::attachRecordingOutput(obs_output_t *recording)
{
	detachRecordingOutput();
	changeClock([this, recording] {
		output = obs_output_get_ref(recording);
		frameOffset = 0;
	});
	if (output)
		fileChanged.Connect(obs_output_get_signal_handler(output), "file_changed", onFileChanged, this);
}

void MarkerSession::detachRecordingOutput()
{
	if (!output)
		return;
	fileChanged.Disconnect();
	changeClock([this] { output = nullptr; });
}

} // namespace tallyhook
