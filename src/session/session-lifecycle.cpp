/*
 * Turns the host's frontend events into sessions, held one at a time in current. A recording takes
 * over from a stream session, and a stream still running when the recording stops gets a new
 * session. beginSession replaces the whole state, endSession closes it and has the notes file
 * written, and splitRecordingFile chains the two for the next file. End times are read from the
 * clock, so a session has to end before its timer is stopped or its output detached.
 */
#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"
#include "host/plugin-log.hpp"
#include "model/file-texts.hpp"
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
	// Runs before the switch, so it sees the session as it was before this event changed it.
	markByItself(event);
	switch (event) {
	case OBS_FRONTEND_EVENT_STREAMING_STARTED:
		// The stream's clock starts even while a recording session is active, so a stream session
		// that follows later still counts from the start of the stream.
		timeBase.startStream();
		if (!current.active)
			startStreamSession();
		break;
	case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
		if (current.active && current.kind == SessionKind::Stream) {
			// Read before stopStream, after which the clock gives 0 for a stream.
			const QString at = formatTime(timeBase.nowMs());
			endSession(endLineText(EndLine::StreamStopped, at, nowText()),
				   reasonText(Reason::StreamStopped, at));
		}
		timeBase.stopStream();
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STARTING:
		watchRecordingStart();
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STARTED:
		activated.Disconnect();
		if (current.active && current.kind == SessionKind::Stream)
			endSession(endLineText(EndLine::RecordingStarted), reasonText(Reason::RecordingStarted));
		startRecordingSession();
		break;
	case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
		if (current.active && current.kind == SessionKind::Recording) {
			const QString at = formatTime(timeBase.nowMs());
			endSession(endLineText(EndLine::RecordingStopped, at, nowText()),
				   reasonText(Reason::RecordingStopped, at));
		}
		// Comes after endSession because the clock needs the output to tell the time, and runs
		// even when no recording session was active.
		detachRecordingOutput();
		if (obs_frontend_streaming_active())
			startStreamSession();
		break;
	case OBS_FRONTEND_EVENT_EXIT:
		handleExit();
		break;
	case OBS_FRONTEND_EVENT_FINISHED_LOADING:
		// If the stream's start was not seen, its time counts from this moment.
		if (obs_frontend_streaming_active() && !timeBase.streamRunning())
			timeBase.startStream();
		if (!current.active) {
			// With both running, the recording wins, as it does in the events above.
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
		// Some outputs keep their target under "url" instead.
		if (path.isEmpty())
			path = QString::fromUtf8(obs_data_get_string(settings, "url"));
	}
	// An address names no file.
	if (path.contains(QStringLiteral("://")))
		path.clear();

	// Attached before the session begins, so that whoever reacts to sessionStarted reads the time
	// of this recording.
	attachRecordingOutput(recording);
	beginSession(SessionKind::Recording, path);
}

void MarkerSession::startStreamSession()
{
	// A clock that already runs keeps counting from the start of the stream.
	if (!timeBase.streamRunning())
		timeBase.startStream();
	beginSession(SessionKind::Stream, QString());
}

void MarkerSession::beginSession(SessionKind kind, const QString &recordingPath)
{
	// A start raises both counters, an end only changeCount. That difference lets fateSince tell a
	// replaced session from an ended one when a popup's answer comes late.
	++changeCount;
	++startCount;

	current = Session();
	order.rebuild(current);
	pending = MarkerDelta();
	last = MarkerDelta();
	last.orderMoved = true;
	current.kind = kind;
	timeBase.follow(kind);
	current.recordingPath = recordingPath;
	current.started = QDateTime::currentDateTime();
	current.active = true;
	// Built from current, so kind, recording path and start time have to be set first.
	current.notesPath = stored.notesFilePath(current);

	written = false;

	tallyhook_log(LOG_INFO, "Session started, notes file: %s", current.notesPath.toUtf8().constData());
	emit sessionStarted();
	emit locationChanged();
}

void MarkerSession::endSession(const QString &endLine, const QString &reason)
{
	// A second end is ignored, so the first end line and reason stay.
	if (!current.active)
		return;

	// The clip's end stays unknown rather than taking the session's end time, which lets a late
	// answer from an END popup still fill it in.
	if (Marker *open = current.openClip()) {
		open->open = false;
		open->end.quality = TimeQuality::Unknown;
		open->end.reason = reason;
		noteChanged(open->id);
	}
	current.active = false;
	current.endLine = endLine;
	++changeCount;
	applyChanges();

	// Whatever earlier writes did: a first save that failed gets its retry
	// here. An end line alone still creates no file.
	writeNotesFile();
	// Emitted last, when the session is already inactive and its end line set.
	emit markersChanged();
	emit locationChanged();
	emit sessionEnded();
}

void MarkerSession::handleExit()
{
	if (current.active) {
		// A recording that OBS ends on its way out may lose the frames its
		// encoder still holds: the line names the last frame surely written.
		const QString at = formatTime(timeBase.writtenMs());
		endSession(endLineText(EndLine::ObsClosed, at), reasonText(Reason::ObsClosed, at));
	}
	detachRecordingOutput();
	emit exiting();
}

bool MarkerSession::flushNotes(int timeoutMs)
{
	return writer->flush(timeoutMs);
}

void MarkerSession::splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit)
{
	if (!current.active || current.kind != SessionKind::Recording)
		return;

	// Has to be read before splitAt moves the file's start. At 30 frames per second, a first file
	// cut at frame 9000 ends at 300000 ms; after splitAt the same frame would give 0.
	const qint64 splitMs = timeBase.recordingTimeMs(framesAtSplit);
	const QString newName = QFileInfo(nextFilePath).fileName();

	bool hadOpenClip = false;
	QString startNote;
	// The open clip is closed at the exact cut, so endSession finds none open and can be given an
	// empty reason. Its note is copied first for the continuation.
	if (const Marker *open = current.openClip()) {
		hadOpenClip = true;
		startNote = open->start.note;
		closeClip(open->id, splitMs, TimeQuality::Exact, QString(), reasonText(Reason::FileSplit, newName));
	}

	endSession(endLineText(EndLine::FileSplit, formatTime(splitMs), newName), QString());

	// The old file's end line points to the new notes file: when the old
	// one exists (or is on its way), the new one must too, even before
	// anything is marked in it.
	const bool previousWritten = written || !current.markers.isEmpty() || !current.sessionNote.isEmpty() ||
				     !current.closingNote.isEmpty();
	// Copied because beginSession resets current. The closing note is not carried over and stays
	// with the old file.
	const QString sessionNote = current.sessionNote;
	// Must come between the two sessions: the old one's times are settled, and the new one counts
	// from the cut.
	timeBase.splitAt(framesAtSplit);
	beginSession(SessionKind::Recording, nextFilePath);
	current.sessionNote = sessionNote;

	// A clip across the cut becomes two: one ending at the cut, and one starting at 0 in the new
	// file with the same start note.
	if (hadOpenClip)
		startClip(0, TimeQuality::Exact, startNote, reasonText(Reason::ContinuedFromPreviousFile));
	else if (previousWritten)
		writeNotesFile(true);

	tell(SessionMessage::Kind::RecordingSplit, newName);
}

} // namespace tallyhook
