#pragma once

#include "export-formats.hpp"
#include "list-rows.hpp"
#include "session.hpp"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <mutex>
#include <vector>

#include "obs-host.hpp"

class NotesWriter;
struct NotesWriteRequest;
struct NotesWriteResult;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QVariantAnimation;

// The clip-markers panel. It owns all run-time state: the current session and
// its markers, the notes-file bookkeeping, the followed recording output, the
// stream clock, the three settings and every widget.
class MarkerDock : public QWidget {
	Q_OBJECT

public:
	explicit MarkerDock(QWidget *parent = nullptr);
	~MarkerDock() override;

	void setEndPulseColor(const QVariant &value);

	// Host events and the session clock.
	void handleFrontendEvent(int event);
	qint64 sessionTimeMs() const;
	qint64 recordingTimeMs(qint32 frames) const;
	void beginSession(SessionKind kind, const QString &recordingPath);
	void endSession(const QString &endLine, const QString &reason);
	void startRecordingSession();
	void startStreamSession();
	void handleExit();
	void attachRecordingOutput(obs_output_t *output);
	void detachRecordingOutput();
	void splitRecordingFile(const QString &nextFilePath, qint32 framesAtSplit);

	// Notes file location and writing.
	QString profileRecordingFolder() const;
	QString notesFolder(const QString &recordingPath) const;
	QString notesFilePath(const Session &forSession) const;
	// Writes only when the session has something to hold, unless asked to
	// write even an empty session (a file that the previous one points to).
	void writeNotesFile(bool evenWithoutContent = false);

	// Marking.
	void startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void closeClip(Marker *clip, qint64 ms, TimeQuality quality, const QString &note, const QString &reason);
	void addMark(qint64 ms, const QString &note);
	void commit();
	void startPressed();
	void endPressed();
	void markPressed();
	QString popupQuestion(const QString &text, qint64 ms) const;
	// The session clock read at a hotkey press, on the thread that saw it,
	// and the time base it was read on.
	struct PressTime {
		qint64 ms;
		quint64 clockEpoch;
	};
	PressTime pressTime() const;
	// A hotkey press, or a remote request with a note. Gives the id of the
	// marker made or closed, 0 when no session is active.
	qint32 hotkeyStart(PressTime at, const QString &note = QString());
	qint32 hotkeyEnd(PressTime at, const QString &note = QString());
	qint32 hotkeyMark(PressTime at, const QString &note = QString());
	void hotkeyStart() { hotkeyStart(pressTime()); }
	void hotkeyEnd() { hotkeyEnd(pressTime()); }
	void hotkeyMark() { hotkeyMark(pressTime()); }

	// Status and list.
	void refreshStatus();
	void showMessage(const QString &text);
	void rebuildList();

	// Editing from the list.
	void editSelected();
	void deleteSelected();
	void editSessionNotes();

	// Save location.
	void refreshLocation();
	void useRecordingFolder();
	void chooseCustomFolder();
	void relocateNotesFile();
	void openNotesFile();
	void openNotesFolder();

	// Exports for editors.
	void buildExportButton();
	void refreshExportButton();
	void exportMarkers(ExportFormat format);

	// Settings file.
	void loadSettings(obs_data_t *settings);
	void saveSettings(obs_data_t *settings) const;

signals:
	// A new session has begun, with no markers yet.
	void sessionStarted();
	// After every change of the markers has been committed.
	void markersChanged();
	// A session has ended (stop, split or exit), after its last commit.
	void sessionEnded();

public:
	static constexpr int markerIdRole = Qt::UserRole;
	// How long a move or OBS exit waits for the notes writer.
	static constexpr int notesWaitMs = 5000;

	Session session;
	qint64 sessionChangeCount = 0;
	qint64 sessionStartCount = 0;
	bool notesWritten = false;
	QDateTime lastWrittenModified;
	qint64 lastWrittenSize = -1;
	obs_output_t *recordingOutput = nullptr;
	qint32 frameOffset = 0;
	QElapsedTimer streamClock;
	bool useCustomFolder = false;
	QString customFolder;
	bool timeOnSave = false;

	QLabel *statusLabel = nullptr;
	QLabel *detailLabel = nullptr;
	QPushButton *startButton = nullptr;
	QPushButton *endButton = nullptr;
	QPushButton *markButton = nullptr;
	QVariantAnimation *endPulse = nullptr;
	QCheckBox *timeOnSaveCheck = nullptr;
	QTreeWidget *markerTree = nullptr;
	QPushButton *editButton = nullptr;
	QPushButton *deleteButton = nullptr;
	QPushButton *sessionNotesButton = nullptr;
	QLabel *messageLabel = nullptr;
	QLabel *locationLabel = nullptr;
	QPushButton *openFileButton = nullptr;
	QPushButton *openFolderButton = nullptr;
	QToolButton *exportButton = nullptr;
	QToolButton *saveLocationButton = nullptr;
	QAction *sameFolderAction = nullptr;
	QAction *customFolderAction = nullptr;
	QTimer *tickTimer = nullptr;
	QTimer *messageTimer = nullptr;
	NotesWriter *notesWriter = nullptr;

private:
	void buildWidgets();
	qint64 timeOfPress(PressTime at) const;
	// Every change of what the clock reads from (session kind, output,
	// frame offset, stream clock) goes through here, under the clock's lock.
	template<class Change> void changeClock(Change change)
	{
		std::lock_guard<std::mutex> lock(clockMutex);
		change();
		++clockEpoch;
	}
	qint64 sessionTimeMsFor(SessionKind kind) const;
	QString defaultNotesFolder(const QString &recordingPath) const;
	QString notesFilePathIn(const Session &forSession, const QString &folderPath) const;
	bool notesInCustomFolder() const;
	NotesWriteRequest notesWriteRequest(bool evenWithoutContent) const;
	void notesWriteFinished(const NotesWriteResult &result);
	void reportCustomFolderFallback(const QString &usedFolder);
	void orderTabsByLayout();
	void fitListColumns();
	void refreshListLook();
	const Marker *openClipForStatus(QString *label) const;

	// The open clip as the last list rebuild found it (every change of the
	// markers ends with one), so that the 250 ms status tick does not walk a
	// marathon session's markers four times a second.
	int shownOpenClipIndex = -1;
	// The clock is read by hotkey presses on the host's hotkey thread too,
	// which never touches `session`: it reads the kind from clockKind.
	mutable std::mutex clockMutex;
	SessionKind clockKind = Recording;
	quint64 clockEpoch = 0;
	qint32 shownOpenClipId = 0;
	QString shownOpenClipLabel;
	// What each row of the list shows, in list order.
	std::vector<RowKey> shownRows;
};
