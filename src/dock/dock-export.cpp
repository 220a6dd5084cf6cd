// The "Export" button: writes one of the exports for editors beside the
// notes file, as "<notes file's base name> <format>.<extension>".

#include "dock/export-words.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/panel-words.hpp"
#include "export/export-files.hpp"
#include "export/export-formats.hpp"
#include "host/module-text.hpp"
#include "review/review-page-job.hpp"

#include <QAbstractItemModel>
#include <QDir>
#include <QMenu>
#include <QPushButton>

namespace tallyhook {

namespace {

// The frame rate of OBS's video: the EDL and the MLT project cut in frames.
ExportOptions hostFrameRate()
{
	ExportOptions options;
	obs_video_info info = {};
	if (obs_get_video_info(&info) && info.fps_num > 0 && info.fps_den > 0) {
		options.frameRateNum = info.fps_num;
		options.frameRateDen = info.fps_den;
	}
	return options;
}

} // namespace

void MarkerDock::buildExportButton()
{
	// A push button with a menu, like the buttons beside it: a theme draws
	// them alike, where it would draw a tool button flat.
	exportButton = new QPushButton(text("Tallyhook.Panel.Export"), this);
	exportButton->setObjectName(QStringLiteral("export"));
	exportButton->setToolTip(text("Tallyhook.Panel.Export.Tip"));
	auto *menu = new QMenu(exportButton);
	for (const ExportFormatInfo &info : exportFormats()) {
		const ExportFormat format = info.format;
		QAction *action = menu->addAction(exportFormatTitle(format));
		connect(action, &QAction::triggered, this, [this, format] { exportMarkers(format); });
	}
	menu->addSeparator();
	clipFilesAction = menu->addAction(text("Tallyhook.Export.ClipFiles"));
	clipFilesAction->setObjectName(QStringLiteral("clipFiles"));
	connect(clipFilesAction, &QAction::triggered, this, &MarkerDock::cutClipFiles);
	reviewPageAction = menu->addAction(text("Tallyhook.Export.Review"));
	reviewPageAction->setObjectName(QStringLiteral("reviewPage"));
	reviewJob = new ReviewPageJob(this);
	connect(reviewPageAction, &QAction::triggered, this, &MarkerDock::writeReviewPage);
	connect(reviewJob, &ReviewPageJob::finished, this, &MarkerDock::reviewPageFinished);
	exportButton->setMenu(menu);

	// The list shows one row per marker: its rows say whether there is
	// anything to export.
	QAbstractItemModel *rows = markerList->model();
	connect(rows, &QAbstractItemModel::rowsInserted, this, &MarkerDock::refreshExportButton);
	connect(rows, &QAbstractItemModel::rowsRemoved, this, &MarkerDock::refreshExportButton);
	connect(markers, &MarkerSession::sessionStarted, this, &MarkerDock::refreshExportButton);
	connect(markers, &MarkerSession::sessionEnded, this, &MarkerDock::refreshExportButton);
	refreshExportButton();
}

void MarkerDock::refreshExportButton()
{
	const Session &session = markers->session();
	exportButton->setEnabled(!session.markers.isEmpty() && !session.notesPath.isEmpty());
	refreshClipFilesAction();
}

void MarkerDock::exportMarkers(ExportFormat format)
{
	const Session &session = markers->session();
	const ExportResult result = exportSession(session, format, hostFrameRate());
	QStringList report = exportReportWords(result);
	if (!result.ok()) {
		report.first() = text("Tallyhook.Export.Failed").arg(exportFormatTitle(format), report.first());
		showMessage(sentences(report));
		return;
	}

	// An export of several files (the EDL and its markers) is written whole or not at all.
	const QList<ExportTarget> targets = exportTargets(exportFilePath(session.notesPath, format), result);
	QString failedPath;
	if (!writeExportFiles(targets, &failedPath)) {
		showMessage(text("Tallyhook.Export.NotWritten").arg(QDir::toNativeSeparators(failedPath)));
		return;
	}
	// A path may end in a dot of its own: this line always gets one.
	QString said = text("Tallyhook.Export.Done").arg(QDir::toNativeSeparators(targets.first().path));
	if (!report.isEmpty())
		said += QStringLiteral(". ") + sentences(report);
	showMessage(said);
}

} // namespace tallyhook
