#pragma once

#include "model/session.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

#include "host/obs-host.hpp"

#include <obs.hpp>

namespace tallyhook {

class NotesWriter;
struct NotesWriteRequest;
struct NotesWriteResult;

// The session as the host and the user shape it, without any widget: the
// current session and its markers, the followed recording output and its
// clock, the notes file and the three settings. The panel shows it and
// hands it what the user does; what changed comes back through the signals.
class MarkerSession : public QObject {
	Q_OBJECT

public:
	explicit MarkerSession(QObject *parent = nullptr);
	~MarkerSession() override;

	const Session &session() const { return current; }
	// The session's labelledMarkers(), worked out once per change for the
	// list and the remote tools alike. Valid until the markers change.
	const std::vector<LabelledMarker> &labelledMarkers() const;
	// Changes the session in place and commits it, for an edit that none of
	// the operations below covers.
	void changeSession(const std::function<void(Session &)> &change);

	// Host events and the session's life.
	void handleFrontendEvent(int event);
	void beginSession(SessionKind kind, const QString &recordingPath);
	void endSession(const QString &endLine, const QString &reason);
	void splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit);
	void attachRecordingOutput(obs_output_t *output);
	void detachRecordingOutput();
	obs_output_t *recordingOutput() const { return output; }
	bool recordingPaused() const;

	// The clock.
	qint64 sessionTimeMs() const;
	qint64 recordingTimeMs(qint32 frames) const;
	bool streamClockRunning() const { return streamClock.isValid(); }
	// The session clock read at a hotkey press, on the thread that saw it,
	// and the time base it was read on.
	struct PressTime {
		qint64 ms;
		quint64 clockEpoch;
	};
	PressTime pressTime() const;

	// Marking. A clip is named by its id; one that is gone is left alone.
	void startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void closeClip(int clipId, qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void addMark(qint64 ms, const QString &note);
	void commit();

	// Hotkeys never ask: one press, one marker at the time of the press. A
	// remote request comes the same way, with a note. Each gives the id of
	// the marker made or closed, 0 when no session is active.
	qint32 hotkeyStart(PressTime at, const QString &note = QString());
	qint32 hotkeyEnd(PressTime at, const QString &note = QString());
	qint32 hotkeyMark(PressTime at, const QString &note = QString());
	void hotkeyStart() { hotkeyStart(pressTime()); }
	void hotkeyEnd() { hotkeyEnd(pressTime()); }
	void hotkeyMark() { hotkeyMark(pressTime()); }

	// The popups run nested event loops: hotkeys, host events and splits are
	// served while they are open. A flow takes a watch before its first popup
	// and hands it back with each answer, which then lands where it belongs.
	struct Watch {
		qint64 changeCount;
		qint64 startCount;
	};
	Watch watch() const { return {changeCount, startCount}; }
	// What became of the session since the watch was taken.
	enum class Fate {
		Same,     // nothing happened to the session
		Ended,    // the same session, ended (stop, exit): the answer still belongs to it
		Replaced, // a split or a new session took its place
	};
	Fate fateSince(const Watch &before) const;
	// An END answer: -1 unknown, 0 now, more: that much before the time given.
	struct EndAnswer {
		int clipId; // the clip that was open when the popup opened
		qint64 pressMs;
		QString note;
		qint64 offsetMs;
		QString earlierReason;
	};
	void answerClipEnd(const Watch &before, const EndAnswer &answer);
	// A start popup's answer: 0 now, more: that much before the press.
	void answerClipStart(const Watch &before, qint64 pressMs, const QString &note, qint64 offsetMs);
	// END without an open clip: when it started, -1 unknown.
	void answerMissingStart(const Watch &before, qint64 pressMs, const QString &note, qint64 offsetMs);
	void answerMark(const Watch &before, qint64 pressMs, const QString &note);

	// Edits from the list, dropped when another session took its place.
	void replaceMarker(const Watch &before, int id, bool wasOpen, Marker edited);
	void removeMarker(const Watch &before, int id);
	void setSessionNotes(const Watch &before, const QString &sessionNote, const QString &closingNote);

	// Where the notes go.
	QString profileRecordingFolder() const;
	QString notesFolder(const QString &recordingPath) const;
	QString notesFilePath(const Session &forSession) const;
	bool notesWritten() const { return written; }
	QDateTime lastWrittenModified() const { return writtenModified; }
	qint64 lastWrittenSize() const { return writtenSize; }
	NotesWriter &notesWriter() { return *writer; }

	// The settings.
	bool useCustomFolder() const { return customFolderOn; }
	QString customFolder() const { return chosenFolder; }
	bool timeOnSave() const { return saveTime; }
	void setTimeOnSave(bool on);
	void useRecordingFolder();
	void useFolder(const QString &folder);
	void loadSettings(obs_data_t *settings);
	void saveSettings(obs_data_t *settings) const;

	// How long a move or OBS exit waits for the notes writer.
	static constexpr int notesWaitMs = 5000;

signals:
	// A new session has begun, with no markers yet.
	void sessionStarted();
	// After every change of the markers has been committed.
	void markersChanged();
	// A session has ended (stop, split or exit), after its last commit.
	void sessionEnded();
	// The notes file's place, or whether it exists, changed.
	void locationChanged();
	// The recording was paused or resumed.
	void pauseChanged();
	void settingsChanged();
	// What the user must be told.
	void message(const QString &text);
	// OBS is closing: the session has ended and the notes are on disk.
	void exiting();

private:
	static void onFileChanged(void *data, calldata_t *calldata);
	// The markers changed: what labelledMarkers() gave no longer holds.
	void forgetLabels() { labelledValid = false; }
	void startRecordingSession();
	void startStreamSession();
	void handleExit();
	// Every change of what the clock reads from (session kind, output,
	// frame offset, stream clock) goes through here, under the clock's lock.
	template<class Change> void changeClock(Change change)
	{
		std::lock_guard<std::mutex> lock(clockMutex);
		change();
		++clockEpoch;
	}
	qint64 sessionTimeMsFor(SessionKind kind) const;
	qint64 timeOfPress(PressTime at) const;
	qint32 pressHotkey(PressTime at, const char *done, const std::function<qint32(qint64 t)> &mark);

	struct LateTime {
		bool known;
		qint64 ms;
	};
	LateTime lateTime(Fate fate, qint64 pressMs) const;
	void closeClipWithAnswer(int clipId, qint64 t, const QString &note, qint64 offsetMs,
				 const QString &earlierReason);
	void placeClipStart(const TimePoint &start);
	void appendMarker(Marker marker);
	void reportLateAnswer(Fate fate, int markerId, bool timeKnown);

	QString defaultNotesFolder(const QString &recordingPath) const;
	QString notesFilePathIn(const Session &forSession, const QString &folderPath) const;
	bool notesInCustomFolder() const;
	NotesWriteRequest notesWriteRequest(bool evenWithoutContent) const;
	// Writes only when the session has something to hold, unless asked to
	// write even an empty session (a file that the previous one points to).
	void writeNotesFile(bool evenWithoutContent = false);
	void notesWriteFinished(const NotesWriteResult &result);
	void reportCustomFolderFallback(const QString &usedFolder);
	void relocateNotesFile();

	Session current;
	mutable std::vector<LabelledMarker> labelled;
	mutable bool labelledValid = false;
	mutable const Marker *labelledFor = nullptr;
	// Every begin and end of a session counts; every begin also counts apart.
	qint64 changeCount = 0;
	qint64 startCount = 0;
	// The notes file as this session last wrote it: a file that differs
	// from it was edited by hand.
	bool written = false;
	QDateTime writtenModified;
	qint64 writtenSize = -1;
	NotesWriter *writer = nullptr;

	bool customFolderOn = false;
	QString chosenFolder;
	bool saveTime = false;

	OBSOutputAutoRelease output;
	OBSSignal fileChanged;
	qint32 frameOffset = 0;
	QElapsedTimer streamClock;
	// The clock is read by hotkey presses on the host's hotkey thread too,
	// which never touches the session: it reads the kind from clockKind.
	mutable std::mutex clockMutex;
	SessionKind clockKind = SessionKind::Recording;
	quint64 clockEpoch = 0;
};

} // namespace tallyhook
