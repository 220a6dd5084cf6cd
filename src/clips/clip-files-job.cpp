#include "clips/clip-files-job.hpp"

#include <QMetaObject>

namespace tallyhook {

ClipFilesJob::ClipFilesJob(QObject *parent) : QObject(parent), shared(std::make_shared<ClipProgress>()) {}

ClipFilesJob::~ClipFilesJob()
{
	if (worker.joinable()) {
		shared->cancel();
		worker.join();
	}
}

bool ClipFilesJob::start(const ClipPlan &plan)
{
	if (worker.joinable())
		return false;
	shared = std::make_shared<ClipProgress>();
	worker = std::thread([this, plan, progress = shared] {
		const ClipFilesResult result = cutClipFiles(plan, *progress);
		// Queued to this object's thread: dropped with the object when it
		// went away first (its destructor joins this thread before that).
		QMetaObject::invokeMethod(
			this, [this, result] { done(result); }, Qt::QueuedConnection);
	});
	return true;
}

void ClipFilesJob::cancel()
{
	if (worker.joinable())
		shared->cancel();
}

void ClipFilesJob::done(const ClipFilesResult &result)
{
	// The thread has posted its last word and is ending.
	if (worker.joinable())
		worker.join();
	emit finished(result);
}

} // namespace tallyhook
