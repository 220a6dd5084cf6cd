#pragma once

#include "review/review-page.hpp"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace tallyhook {

// What writing a review page came to.
struct ReviewPageResult {
	QString path;
	bool written = false;
	ReviewPage page; // without its html
};

// Makes and writes a review page on a thread of its own, so that OBS never
// waits for the frames or the disk. Made and used on one thread (the UI's);
// the result comes back as a queued call. Going away cancels a page still
// being made and waits for it.
class ReviewPageJob : public QObject {
	Q_OBJECT

public:
	explicit ReviewPageJob(QObject *parent = nullptr);
	~ReviewPageJob() override;

	// False when a page is being made already. `words` is called on the
	// job's thread.
	bool start(const Session &session, const WordLookup &words, PictureCache *cache);
	bool running() const { return worker.joinable(); }
	// A page still being made is not written (nothing of it is left); its
	// result comes with `page.cancelled`. What is being written already is
	// written whole.
	void cancel();

signals:
	void finished(const tallyhook::ReviewPageResult &result);

private:
	void done(const ReviewPageResult &result);

	std::shared_ptr<std::atomic<bool>> cancelled;
	std::thread worker;
};

// Makes the page and writes it beside the notes file, whole or not at all.
ReviewPageResult writeReviewPage(const Session &session, const WordLookup &words, const ReviewOptions &options);

} // namespace tallyhook
