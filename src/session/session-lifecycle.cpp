#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"
#include "host/plugin-log.hpp"
#include "model/time-text.hpp"

#include <QFileInfo>

#include <obs-frontend-api.h>

namespace tallyhook {

namespace {

QString nowText()
{
	return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void MarkerSession::handleFrontendEvent(int event)
{
	switch (event) {
	case OBS_FRONTEND_EVENT_STREAMING_STARTED:
		changeClock([this] { streamClock.start(); });
		if (!current.active)
			startStreamSession();
		break;
	case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
		if (current.active && current.kind == SessionKind::Stream) {
			const QString at = formatTime(sessionTimeMs());
			endSession(QStringLiteral("Stream stopped at %1 (%2)").arg(at, nowText()),
				   QStringLiteral("stream stopped at %1 before END was pressed").arg(at));
		}
		changeClock([this] { streamClock.invalidate(); });
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STARTED:
		if (current.active && current.kind == SessionKind::Stream)
			endSession(QStringLiteral("Recording started. Notes continue in the recording's notes file."),
				   QStringLiteral("recording started before END was pressed"));
		startRecordingSession();
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
		if (current.active && current.kind == SessionKind::Recording) {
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
		if (!current.active) {
			if (obs_frontend_recording_active())
				startRecordingSession();
			else if (obs_frontend_streaming_active())
				startStreamSession();
		}
		break;
	case OBS_FRONTEND_EVENT_RECORDING_PAUSED:
	case OBS_FRONTEND_EVENT_RECORDING_UNPAUSED:
		emit pauseChanged();
		break;
	default:
		break;
	}
}

bool MarkerSession::recordingPaused() const
{
	return obs_frontend_recording_paused();
}

void MarkerSession::startRecordingSession()
{
	OBSOutputAutoRelease recording = obs_frontend_get_recording_output();
	if (!recording) {
		tallyhook_log(LOG_WARNING, "Recording started but no recording output was found");
		return;
	}

	QString path;
	if (OBSDataAutoRelease settings = obs_output_get_settings(recording)) {
		path = QString::fromUtf8(obs_data_get_string(settings, "path"));
		if (path.isEmpty())
			path = QString::fromUtf8(obs_data_get_string(settings, "url"));
	}
	// An address names no file.
	if (path.contains(QStringLiteral("://")))
		path.clear();

	attachRecordingOutput(recording);
	beginSession(SessionKind::Recording, path);
}

void MarkerSession::startStreamSession()
{
	// A clock that already runs keeps counting from the start of the stream.
	if (!streamClock.isValid())
		changeClock([this] { streamClock.start(); });
	beginSession(SessionKind::Stream, QString());
}

void MarkerSession::beginSession(SessionKind kind, const QString &recordingPath)
{
	++changeCount;
	++startCount;

	current = Session();
	forgetLabels();
	current.kind = kind;
	changeClock([this, kind] { clockKind = kind; });
	current.recordingPath = recordingPath;
	current.started = QDateTime::currentDateTime();
	current.active = true;
	current.notesPath = notesFilePath(current);

	written = false;
	writtenSize = -1;

	tallyhook_log(LOG_INFO, "Session started, notes file: %s", current.notesPath.toUtf8().constData());
	emit sessionStarted();
	emit locationChanged();
}

void MarkerSession::endSession(const QString &endLine, const QString &reason)
{
	if (!current.active)
		return;

	if (Marker *open = current.openClip()) {
		open->open = false;
		open->end.quality = TimeQuality::Unknown;
		open->end.reason = reason;
	}
	current.active = false;
	current.endLine = endLine;
	++changeCount;
	forgetLabels();

	// Whatever earlier writes did: a first save that failed gets its retry
	// here. An end line alone still creates no file.
	writeNotesFile();
	emit markersChanged();
	emit locationChanged();
	emit sessionEnded();
}

void MarkerSession::handleExit()
{
	if (current.active) {
		const QString at = formatTime(sessionTimeMs());
		endSession(QStringLiteral("OBS closed at %1").arg(at),
			   QStringLiteral("OBS closed at %1 before END was pressed").arg(at));
	}
	detachRecordingOutput();
	emit exiting();
	// The end line and everything before it reach the disk before OBS goes,
	// unless the disk hangs: then OBS is not held up past the bound.
	if (!writer->flush(notesWaitMs))
		tallyhook_log(LOG_WARNING, "Notes file still being written at exit after %d ms: %s", notesWaitMs,
			      current.notesPath.toUtf8().constData());
}

void MarkerSession::splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit)
{
	if (!current.active || current.kind != SessionKind::Recording)
		return;

	const qint64 splitMs = recordingTimeMs(framesAtSplit);
	const QString newName = QFileInfo(nextFilePath).fileName();

	bool hadOpenClip = false;
	QString startNote;
	if (const Marker *open = current.openClip()) {
		hadOpenClip = true;
		startNote = open->start.note;
		closeClip(open->id, splitMs, TimeQuality::Exact, QString(),
			  QStringLiteral("file split here - continues in %1").arg(newName));
	}

	endSession(QStringLiteral("File split at %1. Notes continue in the notes file for %2.")
			   .arg(formatTime(splitMs), newName),
		   QString());

	// The old file's end line points to the new notes file: when the old
	// one exists (or is on its way), the new one must too, even before
	// anything is marked in it.
	const bool previousWritten = written || !current.markers.isEmpty() || !current.sessionNote.isEmpty() ||
				     !current.closingNote.isEmpty();
	const QString sessionNote = current.sessionNote;
	changeClock([this, framesAtSplit] { frameOffset = framesAtSplit; });
	beginSession(SessionKind::Recording, nextFilePath);
	current.sessionNote = sessionNote;

	if (hadOpenClip)
		startClip(0, TimeQuality::Exact, startNote, QStringLiteral("continued from the previous file"));
	else if (previousWritten)
		writeNotesFile(true);

	emit message(QStringLiteral("Recording split into a new file: %1").arg(newName));
}

} // namespace tallyhook
