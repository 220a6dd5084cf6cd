#pragma once

#include "model/session.hpp"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tallyhook {

// What the panel hands over for one write: a snapshot of the session (copying
// shares the marker list until the panel changes it) and where the notes may go.
struct NotesWriteRequest {
	quint64 sessionId = 0; // a new id starts a new notes file
	Session session;
	bool evenWithoutContent = false; // write a session that has nothing to say yet
	QString customFolder;            // the chosen folder, when the notes path lies in it
	QString fallbackFolder;          // where the notes go when the chosen folder cannot exist
};

// What one write or move did, handed back on the thread that owns the writer.
struct NotesWriteResult {
	quint64 sessionId = 0;
	bool move = false;
	bool attempted = false; // false: the session had nothing to write yet
	bool ok = false;        // written, or moved
	bool firstWrite = false;
	bool leftCustomFolder = false;
	bool handEditNotCopied = false;
	QString handEditCopy; // the copy's file name, when a hand edit was kept aside
	QString path;         // where the session's notes file is now
	QString error;        // why a write or the copy of a hand edit failed
	// The baseline against which the next write looks for a hand edit.
	bool written = false;
	QDateTime modified;
	qint64 size = -1;
};

// Writes the notes file on a thread of its own, so that a slow disk never
// stalls the caller. Jobs run in the order given and never overlap; writes
// that arrive while one runs are coalesced into the newest. The file's
// baseline (written, time, size) lives here, next to the file operations.
class NotesWriter : public QObject {
	Q_OBJECT

public:
	explicit NotesWriter(QObject *parent = nullptr);
	~NotesWriter() override;

	void write(const NotesWriteRequest &request);

	// Moves the session's notes file to newPath once every job before it is
	// done, waiting up to timeoutMs. Without a written file only the path
	// changes. The result's `move` is false when the time ran out.
	NotesWriteResult move(const NotesWriteRequest &request, const QString &newPath, int timeoutMs);

	// Waits up to timeoutMs for every job handed over so far, then hands
	// over their results. False when the time ran out.
	bool flush(int timeoutMs);

	// Called for every result, in order, on the writer's own thread.
	std::function<void(const NotesWriteResult &)> onResult;

	struct Shared;

private:
	void deliver();

	std::shared_ptr<Shared> shared;
};

} // namespace tallyhook
