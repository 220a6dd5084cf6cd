#include "marker-dock.hpp"
#include "notes-writer.hpp"
#include "plugin-log.hpp"
#include "time-text.hpp"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <obs-frontend-api.h>

namespace {

QString nowText()
{
	return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Runs on the output's thread: read what is needed now, work on the UI thread.
void onFileChanged(void *data, calldata_t *calldata)
{
	auto *dock = static_cast<MarkerDock *>(data);
	const char *next = nullptr;
	if (!calldata_get_string(calldata, "next_file", &next))
		next = nullptr;
	const QString nextFile = QString::fromUtf8(next ? next : "");
	obs_output_t *output = dock->recordingOutput;
	const qint32 frames = output ? obs_output_get_total_frames(output) : 0;
	QMetaObject::invokeMethod(
		dock, [dock, nextFile, frames] { dock->splitRecordingFile(nextFile, frames); }, Qt::QueuedConnection);
}

} // namespace

void MarkerDock::handleFrontendEvent(int event)
{
	switch (event) {
	case OBS_FRONTEND_EVENT_STREAMING_STARTED:
		changeClock([this] { streamClock.start(); });
		if (!session.active)
			startStreamSession();
		break;
	case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
		if (session.active && session.kind == Stream) {
			const QString at = formatTime(sessionTimeMs());
			endSession(QStringLiteral("Stream stopped at %1 (%2)").arg(at, nowText()),
				   QStringLiteral("stream stopped at %1 before END was pressed").arg(at));
		}
		changeClock([this] { streamClock.invalidate(); });
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STARTED:
		if (session.active && session.kind == Stream)
			endSession(QStringLiteral("Recording started. Notes continue in the recording's notes file."),
				   QStringLiteral("recording started before END was pressed"));
		startRecordingSession();
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
		if (session.active && session.kind == Recording) {
			const QString at = formatTime(sessionTimeMs());
			endSession(QStringLiteral("Recording stopped at %1 (%2)").arg(at, nowText()),
				   QStringLiteral("recording stopped at %1 before END was pressed").arg(at));
		}
		detachRecordingOutput();
		if (obs_frontend_streaming_active())
			startStreamSession();
		break;
	case OBS_FRONTEND_EVENT_EXIT:
		handleExit();
		break;
	case OBS_FRONTEND_EVENT_FINISHED_LOADING:
		if (obs_frontend_streaming_active() && !streamClock.isValid())
			changeClock([this] { streamClock.start(); });
		if (!session.active) {
			if (obs_frontend_recording_active())
				startRecordingSession();
			else if (obs_frontend_streaming_active())
				startStreamSession();
		}
		break;
	case OBS_FRONTEND_EVENT_RECORDING_PAUSED:
	case OBS_FRONTEND_EVENT_RECORDING_UNPAUSED:
		refreshStatus();
		break;
	default:
		break;
	}
}

void MarkerDock::startRecordingSession()
{
	obs_output_t *output = obs_frontend_get_recording_output();
	if (!output) {
		plugin_log(LOG_WARNING, "Recording started but no recording output was found");
		return;
	}

	QString path;
	if (obs_data_t *settings = obs_output_get_settings(output)) {
		path = QString::fromUtf8(obs_data_get_string(settings, "path"));
		if (path.isEmpty())
			path = QString::fromUtf8(obs_data_get_string(settings, "url"));
		obs_data_release(settings);
	}
	// An address names no file.
	if (path.contains(QStringLiteral("://")))
		path.clear();

	attachRecordingOutput(output);
	obs_output_release(output);
	beginSession(Recording, path);
}

void MarkerDock::startStreamSession()
{
	// A clock that already runs keeps counting from the start of the stream.
	if (!streamClock.isValid())
		changeClock([this] { streamClock.start(); });
	beginSession(Stream, QString());
}

void MarkerDock::attachRecordingOutput(obs_output_t *output)
{
	detachRecordingOutput();
	changeClock([this, output] {
		recordingOutput = obs_output_get_ref(output);
		frameOffset = 0;
	});
	if (recordingOutput)
		signal_handler_connect(obs_output_get_signal_handler(recordingOutput), "file_changed", onFileChanged,
				       this);
}

void MarkerDock::detachRecordingOutput()
{
	if (!recordingOutput)
		return;
	signal_handler_disconnect(obs_output_get_signal_handler(recordingOutput), "file_changed", onFileChanged, this);
	changeClock([this] {
		obs_output_release(recordingOutput);
		recordingOutput = nullptr;
	});
}

void MarkerDock::beginSession(SessionKind kind, const QString &recordingPath)
{
	++sessionChangeCount;
	++sessionStartCount;

	session = Session();
	session.kind = kind;
	changeClock([this, kind] { clockKind = kind; });
	session.recordingPath = recordingPath;
	session.started = QDateTime::currentDateTime();
	session.active = true;
	session.notesPath = notesFilePath(session);

	notesWritten = false;
	lastWrittenSize = -1;

	plugin_log(LOG_INFO, "Session started, notes file: %s", session.notesPath.toUtf8().constData());
	rebuildList();
	refreshLocation();
	emit sessionStarted();
}

void MarkerDock::endSession(const QString &endLine, const QString &reason)
{
	if (!session.active)
		return;

	if (Marker *open = session.openClip()) {
		open->open = false;
		open->end.quality = Unknown;
		open->end.reason = reason;
	}
	session.active = false;
	session.endLine = endLine;
	++sessionChangeCount;

	// Whatever earlier writes did: a first save that failed gets its retry
	// here. An end line alone still creates no file.
	writeNotesFile();
	rebuildList();
	refreshLocation();
	emit markersChanged();
	emit sessionEnded();
}

void MarkerDock::handleExit()
{
	if (session.active) {
		const QString at = formatTime(sessionTimeMs());
		endSession(QStringLiteral("OBS closed at %1").arg(at),
			   QStringLiteral("OBS closed at %1 before END was pressed").arg(at));
	}
	detachRecordingOutput();
	tickTimer->stop();
	// The end line and everything before it reach the disk before OBS goes,
	// unless the disk hangs: then OBS is not held up past the bound.
	if (!notesWriter->flush(notesWaitMs))
		plugin_log(LOG_WARNING, "Notes file still being written at exit after %d ms: %s", notesWaitMs,
			   session.notesPath.toUtf8().constData());
}

void MarkerDock::splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit)
{
	if (!session.active || session.kind != Recording)
		return;

	const qint64 splitMs = recordingTimeMs(framesAtSplit);
	const QString newName = QFileInfo(nextFilePath).fileName();

	bool hadOpenClip = false;
	QString startNote;
	if (Marker *open = session.openClip()) {
		hadOpenClip = true;
		startNote = open->start.note;
		closeClip(open, splitMs, Exact, QString(),
			  QStringLiteral("file split here - continues in %1").arg(newName));
	}

	endSession(QStringLiteral("File split at %1. Notes continue in the notes file for %2.")
			   .arg(formatTime(splitMs), newName),
		   QString());

	// The old file's end line points to the new notes file: when the old
	// one exists (or is on its way), the new one must too, even before
	// anything is marked in it.
	const bool previousWritten = notesWritten || !session.markers.isEmpty() || !session.sessionNote.isEmpty() ||
				     !session.closingNote.isEmpty();
	const QString sessionNote = session.sessionNote;
	changeClock([this, framesAtSplit] { frameOffset = framesAtSplit; });
	beginSession(Recording, nextFilePath);
	session.sessionNote = sessionNote;

	if (hadOpenClip)
		startClip(0, Exact, startNote, QStringLiteral("continued from the previous file"));
	else if (previousWritten)
		writeNotesFile(true);

	showMessage(QStringLiteral("Recording split into a new file: %1").arg(newName));
}
