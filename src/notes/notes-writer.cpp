#include "notes/notes-writer.hpp"
#include "notes/notes-file-ops.hpp"
#include "notes/notes-naming.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tallyhook {

namespace {

struct Job {
	bool move = false;
	NotesWriteRequest request;
	QString newPath;
};

// The notes file of the current session as the writer last left it.
struct FileState {
	bool known = false;
	quint64 sessionId = 0;
	QString path;
	bool written = false;
	QDateTime modified;
	qint64 size = -1;
};

bool hasContent(const Session &session)
{
	return !session.markers.isEmpty() || !session.sessionNote.isEmpty() || !session.closingNote.isEmpty();
}

bool sameFolder(const QString &a, const QString &b)
{
	return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

void fillBaseline(NotesWriteResult &result, const FileState &state)
{
	result.path = state.path;
	result.written = state.written;
	result.modified = state.modified;
	result.size = state.size;
}

void writeFile(const NotesWriteRequest &request, FileState &state, NotesWriteResult &result)
{
	if (state.path.isEmpty() || !(request.evenWithoutContent || state.written || hasContent(request.session)))
		return;
	result.attempted = true;

	QString folder = QFileInfo(state.path).absolutePath();
	QDir().mkpath(folder);
	// A chosen folder that cannot exist (a file took its name, or it cannot
	// be created) would lose every marker: the notes go where they would go
	// without it.
	if (!request.customFolder.isEmpty() && sameFolder(folder, request.customFolder) && !QFileInfo(folder).isDir()) {
		state.path = freeNotesPath(request.fallbackFolder, notesBaseName(request.session));
		folder = QFileInfo(state.path).absolutePath();
		QDir().mkpath(folder);
		result.leftCustomFolder = true;
	}

	const QFileInfo info(state.path);
	if (state.written && info.exists() && (info.lastModified() != state.modified || info.size() != state.size)) {
		// Changed outside the panel: that version is kept aside before the
		// panel's text replaces it. Without a copy the file is left alone
		// and the next change tries again.
		result.handEditCopy = keepHandEditAside(info, &result.error);
		if (result.handEditCopy.isEmpty()) {
			result.handEditNotCopied = true;
			return;
		}
	}

	const QByteArray bytes = request.session.documentText().toUtf8();
	// The direct write's reason is the last word: it is tried only when the
	// atomic one failed.
	if (!writeNotesAtomically(state.path, bytes, &result.error) &&
	    !writeNotesDirectly(state.path, bytes, &result.error))
		return;
	result.error.clear();

	result.ok = true;
	result.firstWrite = !state.written;
	state.written = true;
	const QFileInfo written(state.path);
	state.modified = written.lastModified();
	state.size = written.size();
}

void moveFile(const Job &job, FileState &state, NotesWriteResult &result)
{
	result.move = true;
	const QString oldPath = state.path;
	state.path = job.newPath;
	if (!state.written) {
		result.ok = true;
		return;
	}

	// A hand edit made before the move is still a hand edit after it.
	const QFileInfo old(oldPath);
	const bool editedByHand = old.exists() && (old.lastModified() != state.modified || old.size() != state.size);

	QDir().mkpath(QFileInfo(job.newPath).absolutePath());
	if (QFile::rename(oldPath, job.newPath)) {
		result.attempted = true;
		result.ok = true;
		const QFileInfo moved(job.newPath);
		// No baseline time matches the moved file, so the next write keeps the edit aside.
		state.modified = editedByHand ? QDateTime() : moved.lastModified();
		state.size = moved.size();
		return;
	}
	// The old file is gone or cannot move: the notes are written afresh.
	state.written = false;
	state.size = -1;
	writeFile(job.request, state, result);
}

NotesWriteResult runJob(const Job &job, FileState &state)
{
	if (!state.known || state.sessionId != job.request.sessionId)
		state = {true, job.request.sessionId, job.request.session.notesPath, false, QDateTime(), -1};
	else if (!state.written && !job.move)
		state.path = job.request.session.notesPath; // nothing on disk yet: the panel's path holds

	NotesWriteResult result;
	result.sessionId = job.request.sessionId;
	if (job.move)
		moveFile(job, state, result);
	else
		writeFile(job.request, state, result);
	fillBaseline(result, state);
	return result;
}

} // namespace

struct NotesWriter::Shared {
	std::mutex mutex;
	std::condition_variable wake;
	std::condition_variable idle;
	std::deque<Job> jobs;
	bool busy = false;
	bool stop = false;
	std::vector<NotesWriteResult> results;
	NotesWriter *receiver = nullptr; // null once the writer is gone
	bool deliveryPosted = false;
	FileState state; // touched only by the job that runs
	std::thread thread;

	void runNext(std::unique_lock<std::mutex> &lock)
	{
		Job job = std::move(jobs.front());
		jobs.pop_front();
		busy = true;
		lock.unlock();
		NotesWriteResult result = runJob(job, state);
		lock.lock();
		busy = false;
		results.push_back(std::move(result));
		if (jobs.empty())
			idle.notify_all();
	}

	static void loop(std::shared_ptr<Shared> self)
	{
		std::unique_lock<std::mutex> lock(self->mutex);
		for (;;) {
			self->wake.wait(lock, [&] { return self->stop || !self->jobs.empty(); });
			if (self->jobs.empty())
				return;
			self->runNext(lock);
			if (self->receiver && !self->deliveryPosted) {
				self->deliveryPosted = true;
				NotesWriter *writer = self->receiver;
				QMetaObject::invokeMethod(
					writer, [writer] { writer->deliver(); }, Qt::QueuedConnection);
			}
		}
	}
};

NotesWriter::NotesWriter(QObject *parent) : QObject(parent), shared(std::make_shared<Shared>())
{
	shared->receiver = this;
	shared->thread = std::thread(&Shared::loop, shared);
}

NotesWriter::~NotesWriter()
{
	{
		std::lock_guard<std::mutex> lock(shared->mutex);
		shared->stop = true;
		shared->receiver = nullptr;
	}
	shared->wake.notify_all();
	// Whatever is still queued is written before the thread ends. A disk that
	// hangs past the bound keeps the thread; it holds what it needs itself.
	std::unique_lock<std::mutex> lock(shared->mutex);
	const bool done = shared->idle.wait_for(lock, std::chrono::seconds(1),
						[&] { return shared->jobs.empty() && !shared->busy; });
	lock.unlock();
	if (done)
		shared->thread.join();
	else
		shared->thread.detach();
}

void NotesWriter::write(const NotesWriteRequest &request)
{
	std::unique_lock<std::mutex> lock(shared->mutex);
	Job *last = shared->jobs.empty() ? nullptr : &shared->jobs.back();
	if (last && !last->move && last->request.sessionId == request.sessionId) {
		// Only the newest text of a file matters; a forced write stays forced.
		const bool even = last->request.evenWithoutContent || request.evenWithoutContent;
		last->request = request;
		last->request.evenWithoutContent = even;
	} else {
		shared->jobs.push_back({false, request, QString()});
	}
	lock.unlock();
	shared->wake.notify_one();
}

NotesWriteResult NotesWriter::move(const NotesWriteRequest &request, const QString &newPath, int timeoutMs)
{
	{
		std::lock_guard<std::mutex> lock(shared->mutex);
		shared->jobs.push_back({true, request, newPath});
	}
	shared->wake.notify_one();
	NotesWriteResult moved;
	const std::function<void(const NotesWriteResult &)> forward = onResult;
	onResult = [&](const NotesWriteResult &result) {
		if (result.move)
			moved = result;
		if (forward)
			forward(result);
	};
	flush(timeoutMs);
	onResult = forward;
	return moved;
}

bool NotesWriter::flush(int timeoutMs)
{
	std::unique_lock<std::mutex> lock(shared->mutex);
	const auto done = [&] {
		return shared->jobs.empty() && !shared->busy;
	};
	bool finished = true;
	if (timeoutMs < 0) {
		shared->idle.wait(lock, done);
	} else {
		finished = shared->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
	}
	lock.unlock();
	deliver();
	return finished;
}

void NotesWriter::deliver()
{
	std::vector<NotesWriteResult> ready;
	{
		std::lock_guard<std::mutex> lock(shared->mutex);
		ready.swap(shared->results);
		shared->deliveryPosted = false;
	}
	for (const NotesWriteResult &result : ready) {
		if (onResult)
			onResult(result);
	}
}

} // namespace tallyhook
