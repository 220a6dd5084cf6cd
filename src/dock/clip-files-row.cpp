#include "dock/clip-files-row.hpp"
#include "clips/clip-files-job.hpp"
#include "host/module-text.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tallyhook {

ClipFilesRow::ClipFilesRow(ClipFilesJob &job, QWidget *parent) : QWidget(parent), job(job)
{
	auto *row = new QHBoxLayout(this);
	row->setContentsMargins(0, 0, 0, 0);
	bar = new QProgressBar(this);
	bar->setObjectName(QStringLiteral("clipFilesProgress"));
	// A bar counts in int: permille of the bytes, whatever the clips' size.
	bar->setRange(0, 1000);
	bar->setFormat(text("Tallyhook.ClipFiles.Progress"));
	bar->setAccessibleName(text("Tallyhook.ClipFiles.Progress.Name"));
	cancelButton = new QPushButton(text("Tallyhook.ClipFiles.Cancel"), this);
	cancelButton->setObjectName(QStringLiteral("clipFilesCancel"));
	cancelButton->setToolTip(text("Tallyhook.ClipFiles.Cancel.Tip"));
	row->addWidget(bar, 1);
	row->addWidget(cancelButton);
	connect(cancelButton, &QPushButton::clicked, this, [this] {
		cancelButton->setEnabled(false);
		this->job.cancel();
	});

	poll = new QTimer(this);
	poll->setInterval(200);
	connect(poll, &QTimer::timeout, this, &ClipFilesRow::refresh);
	setVisible(false);
}

void ClipFilesRow::start()
{
	cancelButton->setEnabled(true);
	bar->setValue(0);
	setVisible(true);
	poll->start();
}

void ClipFilesRow::stop()
{
	poll->stop();
	setVisible(false);
}

void ClipFilesRow::refresh()
{
	const qint64 total = job.progress().total();
	const qint64 done = job.progress().done();
	bar->setValue(total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
}

} // namespace tallyhook
