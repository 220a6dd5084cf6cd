/*
 * Makes a page, writes it as UTF-8 and hands the outcome back on the job's own thread. start()
 * copies the session and the words into a worker, which runs writeReviewPage() and queues done().
 * done() joins the worker before it emits finished(), so a slot may call start() again at once.
 */
#include "review/review-page-job.hpp"

#include "export/export-files.hpp"

#include <QMetaObject>

namespace tallyhook {

ReviewPageResult writeReviewPage(const Session &session, const WordLookup &words, const ReviewOptions &options)
{
	ReviewPageResult result;
	result.path = reviewPagePath(session.notesPath);
	result.page = makeReviewPage(session, words, options);
	if (!result.page.ok())
		return result;
	const QByteArray bytes = result.page.html.toUtf8();
	// The bytes are made by now; the text need not travel on with the result.
	result.page.html.clear();
	QString failedPath;
	result.written = writeExportFiles({{result.path, bytes}}, &failedPath);
	return result;
}

ReviewPageJob::ReviewPageJob(QObject *parent) : QObject(parent) {}

ReviewPageJob::~ReviewPageJob()
{
	if (worker.joinable()) {
		cancel();
		worker.join();
	}
}

void ReviewPageJob::cancel()
{
	if (cancelled)
		cancelled->store(true);
}

bool ReviewPageJob::start(const Session &session, const WordLookup &words, PictureCache *cache)
{
	if (worker.joinable())
		return false;
	// A fresh flag for each run: a cancel() meant for the last page cannot stop this one.
	cancelled = std::make_shared<std::atomic<bool>>(false);
	worker = std::thread([this, session, words, cache, stop = cancelled] {
		ReviewOptions options;
		options.cache = cache;
		options.cancel = stop.get();
		const ReviewPageResult result = writeReviewPage(session, words, options);
		// Queued to this object's thread: dropped with the object when it
		// went away first (its destructor joins this thread before that).
		QMetaObject::invokeMethod(
			this, [this, result] { done(result); }, Qt::QueuedConnection);
	});
	return true;
}

void ReviewPageJob::done(const ReviewPageResult &result)
{
	if (worker.joinable())
		worker.join();
	emit finished(result);
}

} // namespace tallyhook
