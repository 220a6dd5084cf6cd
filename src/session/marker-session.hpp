#pragma once

#include "host/obs-host.hpp"
#include "model/display-order.hpp"
#include "model/session.hpp"
#include "session/quick-note-settings.hpp"
#include "session/session-clock.hpp"
#include "session/session-message.hpp"
#include "session/session-settings.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include <obs.hpp>

namespace tallyhook {

class NotesWriter;
struct NotesWriteRequest;
struct NotesWriteResult;

// The session as the host and the user shape it, without any widget: the
// current session and its markers, the clock it is timed on, its notes file
// and the settings. The module owns it from load to unload; the panel shows
// it and hands it what the user does, and what changed comes back through
// the signals. Everything but clock() belongs to the UI thread.
class MarkerSession : public QObject {
	Q_OBJECT

public:
	explicit MarkerSession(QObject *parent = nullptr);
	~MarkerSession() override;

	const Session &session() const { return current; }
	// The session's labelledMarkers(), kept up to date change by change for
	// the list and the remote tools alike. Valid until the markers change.
	const std::vector<LabelledMarker> &labelledMarkers() const;
	const DisplayOrder &displayOrder() const { return order; }
	// What the last commit did to the markers, for the followers of
	// markersChanged(); after a new session, the whole list (orderMoved).
	const MarkerDelta &lastChange() const { return last; }
	// The one part that other threads may use: presses are timed on it.
	const SessionClock &clock() const { return timeBase; }
	const SessionSettings &settings() const { return stored; }
	// Whether the session's notes file is on disk as this session wrote it.
	bool notesWritten() const { return written; }
	bool recordingPaused() const;

	// Frontend events: the session's life follows the recording and the stream.
	void handleFrontendEvent(int event);
	// Waits up to timeoutMs until every change so far is on disk (or has
	// failed and been told); false when the time ran out.
	bool flushNotes(int timeoutMs);

	// Hotkeys never ask: one press, one marker at the time of the press. A
	// remote request comes the same way, with a note. Each gives the id of
	// the marker made or closed, 0 when no session is active.
	qint32 hotkeyStart(SessionClock::PressTime at, const QString &note = QString());
	qint32 hotkeyEnd(SessionClock::PressTime at, const QString &note = QString());
	qint32 hotkeyMark(SessionClock::PressTime at, const QString &note = QString());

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
	// Why an END answer says the moment ended earlier than the press.
	enum class LateEnd {
		NotPressed,   // START came while the clip was still open
		PressedLater, // END was pressed after the moment
	};
	// An END answer: -1 unknown, 0 now, more: that much before the time given.
	struct EndAnswer {
		int clipId; // the clip that was open when the popup opened
		qint64 pressMs;
		QString note;
		qint64 offsetMs;
		LateEnd late;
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

	// The settings; a new folder moves the session's notes file there.
	void setTimeOnSave(bool on);
	void setCutClipsWhenTheyEnd(bool on);
	void setShowPictures(bool on);
	void useRecordingFolder();
	void useFolder(const QString &folder);
	void loadSettings(obs_data_t *settings);
	void saveSettings(obs_data_t *settings) const;

	// The quick notes: one press (a key, a button, a remote request), one
	// marker with the note's text. Each change is told by quickNotesChanged().
	const QuickNotes &quickNotes() const { return quick.notes; }
	QuickNotes::Refusal addQuickNote(const QuickNote &note);
	QuickNotes::Refusal replaceQuickNote(int index, const QuickNote &note);
	void removeQuickNote(int index);
	void moveQuickNote(int from, int to);
	// A MARK or START with the note's text, as its hotkey makes it.
	qint32 pressQuickNote(SessionClock::PressTime at, const QuickNote &note);
	// The keys bound to a quick note as the user reads them ("F5, Shift+G"),
	// empty when none: the module, which registers the hotkeys, tells them.
	void setQuickNoteKeys(std::function<QString(const QString &text)> keys) { quickKeys = std::move(keys); }
	QString quickNoteKeys(const QString &text) const { return quickKeys ? quickKeys(text) : QString(); }
	// The marks that come by themselves, each off until turned on: one at
	// every scene change (its note the scene's name), one at every pause
	// and resume of the recording.
	bool markSceneChanges() const { return quick.markSceneChanges; }
	bool markPauses() const { return quick.markPauses; }
	void setMarkSceneChanges(bool on);
	void setMarkPauses(bool on);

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
	// The quick notes or the automatic marks' switches changed.
	void quickNotesChanged();
	// What the user must be told.
	void message(const SessionMessage &news);
	// OBS is closing: the session has ended.
	void exiting();

private:
	static void onFileChanged(void *data, calldata_t *calldata);
	static void onActivated(void *data, calldata_t *calldata);
	static void onPaused(void *data, calldata_t *calldata);
	static void onResumed(void *data, calldata_t *calldata);
	static void onStopping(void *data, calldata_t *calldata);
	static void onStopped(void *data, calldata_t *calldata);
	// Before the recording starts: its start tells the clock where the file's
	// first frame is.
	void watchRecordingStart();
	void attachRecordingOutput(obs_output_t *output);
	void detachRecordingOutput();
	void splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit);
	void beginSession(SessionKind kind, const QString &recordingPath);
	void endSession(const QString &endLine, const QString &reason);
	void startRecordingSession();
	void startStreamSession();
	void handleExit();
	// A scene change, a pause or a resume, when its switch is on.
	void markByItself(int event);

	void startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void closeClip(int clipId, qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void addMark(qint64 ms, const QString &note);
	void appendMarker(Marker marker);
	void commit();
	// A marker was added (appended), changed in place or removed: the
	// next commit tells it.
	void noteAdded(qint32 id) { pending.added.push_back(id); }
	void noteChanged(qint32 id) { pending.changed.push_back(id); }
	void noteRemoved(qint32 id) { pending.removed.push_back(id); }
	// Brings the display order up to what was noted; lastChange() tells it.
	void applyChanges();
	qint32 pressHotkey(SessionClock::PressTime at, SessionMessage::Kind done,
			   const std::function<qint32(qint64 t)> &mark, const QString &what = QString());

	struct LateTime {
		bool known;
		qint64 ms;
	};
	LateTime lateTime(Fate fate, qint64 pressMs) const;
	void closeClipWithAnswer(int clipId, qint64 t, const QString &note, qint64 offsetMs, LateEnd late);
	void placeClipStart(const TimePoint &start);
	void reportLateAnswer(Fate fate, int markerId, bool timeKnown);
	void tell(SessionMessage::Kind kind, const QString &path = QString());

	NotesWriteRequest notesWriteRequest(bool evenWithoutContent) const;
	// Writes only when the session has something to hold, unless asked to
	// write even an empty session (a file that the previous one points to).
	void writeNotesFile(bool evenWithoutContent = false);
	void notesWriteFinished(const NotesWriteResult &result);
	void reportCustomFolderFallback(const QString &usedFolder);
	void relocateNotesFile();

	Session current;
	DisplayOrder order;
	MarkerDelta pending;
	MarkerDelta last;
	// Every begin and end of a session counts; every begin also counts apart.
	qint64 changeCount = 0;
	qint64 startCount = 0;
	// The notes file as this session last wrote it: a file that differs
	// from it was edited by hand.
	bool written = false;
	NotesWriter *writer = nullptr;

	SessionSettings stored;
	QuickNoteSettings quick;
	std::function<QString(const QString &)> quickKeys;
	// When the recording was paused, for the resume's mark.
	QElapsedTimer pausedFor;
	SessionClock timeBase;
	OBSSignal fileChanged;
	OBSSignal activated;
	OBSSignal paused;
	OBSSignal resumed;
	OBSSignal stopping;
	OBSSignal stopped;
};

} // namespace tallyhook
