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
	const qint32 frames = self->timeBase.outputFrames();
	QMetaObject::invokeMethod(
		self, [self, nextFile, frames] { self->splitRecordingFile(nextFile, frames); }, Qt::QueuedConnection);
}

void MarkerSession::attachRecordingOutput(obs_output_t *recording)
{
	detachRecordingOutput();
	timeBase.attachOutput(recording);
	if (recording)
		fileChanged.Connect(obs_output_get_signal_handler(recording), "file_changed", onFileChanged, this);
}

void MarkerSession::detachRecordingOutput()
{
	fileChanged.Disconnect();
	timeBase.detachOutput();
}

} // namespace tallyhook
