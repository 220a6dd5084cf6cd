#pragma once

#include "clips/clip-files.hpp"

#include <QObject>

#include <memory>
#include <thread>

namespace tallyhook {

// Cuts a plan's clip files on a thread of its own, so that OBS never waits
// for the disk. Made and used on one thread (the UI's); the cutting thread
// touches nothing of it but the ClipProgress, and hands the result back as a
// queued call. Going away cancels a cut still running and waits for it: no
// partial file is left behind.
class ClipFilesJob : public QObject {
	Q_OBJECT

public:
	explicit ClipFilesJob(QObject *parent = nullptr);
	~ClipFilesJob() override;

	// False when a cut is running already.
	bool start(const ClipPlan &plan);
	void cancel();
	bool running() const { return worker.joinable(); }
	// Of the cut running or last run.
	const ClipProgress &progress() const { return *shared; }

signals:
	void finished(const tallyhook::ClipFilesResult &result);

private:
	void done(const ClipFilesResult &result);

	// Shared with the cutting thread, which may still read it while a new
	// object takes its place: each cut has its own.
	std::shared_ptr<ClipProgress> shared;
	std::thread worker;
};

} // namespace tallyhook
