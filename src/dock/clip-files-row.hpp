#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;
class QTimer;

namespace tallyhook {

class ClipFilesJob;

// The row the panel shows while clip files are cut: how far the cut has come
// (bytes copied of the bytes the clips hold) and a Cancel button. A view of
// the job; it reads the progress a few times a second rather than being told
// of every packet from the cutting thread.
class ClipFilesRow : public QWidget {
	Q_OBJECT

public:
	ClipFilesRow(ClipFilesJob &job, QWidget *parent = nullptr);

	// Shown from start() until the job has finished.
	void start();
	void stop();

private:
	void refresh();

	ClipFilesJob &job;
	QProgressBar *bar = nullptr;
	QPushButton *cancelButton = nullptr;
	QTimer *poll = nullptr;
};

} // namespace tallyhook
