// The "Export" button: writes one of the exports for editors beside the
// notes file, as "<notes file's base name> <format>.<extension>".

#include "export/export-formats.hpp"
#include "dock/marker-dock.hpp"
#include "notes/notes-file-ops.hpp"

#include <QAbstractItemModel>
#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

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
	exportButton = new QToolButton(this);
	exportButton->setObjectName(QStringLiteral("export"));
	exportButton->setText(QStringLiteral("Export"));
	exportButton->setToolTip(QStringLiteral("Write the markers for an editor, beside the notes file"));
	exportButton->setPopupMode(QToolButton::InstantPopup);
	auto *menu = new QMenu(exportButton);
	for (const ExportFormatInfo &info : exportFormats()) {
		const ExportFormat format = info.format;
		QAction *action = menu->addAction(QString::fromUtf8(info.title));
		connect(action, &QAction::triggered, this, [this, format] { exportMarkers(format); });
	}
	exportButton->setMenu(menu);

	// The list shows one row per marker: its rows say whether there is
	// anything to export.
	QAbstractItemModel *rows = markerList->model();
	connect(rows, &QAbstractItemModel::rowsInserted, this, &MarkerDock::refreshExportButton);
	connect(rows, &QAbstractItemModel::rowsRemoved, this, &MarkerDock::refreshExportButton);
	refreshExportButton();
}

void MarkerDock::refreshExportButton()
{
	const Session &session = markers->session();
	exportButton->setEnabled(!session.markers.isEmpty() && !session.notesPath.isEmpty());
}

void MarkerDock::exportMarkers(ExportFormat format)
{
	const Session &session = markers->session();
	const ExportResult result = exportSession(session, format, hostFrameRate());
	const QString title = QString::fromUtf8(exportFormatInfo(format).title);
	if (!result.ok()) {
		QString text = QStringLiteral("Could not export %1: %2").arg(title, result.failure);
		if (!result.leftOut.isEmpty())
			text += QLatin1Char(' ') + result.leftOutSummary() + QLatin1Char('.');
		showMessage(text);
		return;
	}

	const QString path = exportFilePath(session.notesPath, format);
	if (!writeNotesAtomically(path, result.text.toUtf8())) {
		showMessage(QStringLiteral("Could not write the export %1. Check the save location.")
				    .arg(QDir::toNativeSeparators(path)));
		return;
	}
	QString text = QStringLiteral("Exported to %1").arg(QDir::toNativeSeparators(path));
	if (!result.leftOut.isEmpty())
		text += QStringLiteral(". ") + result.leftOutSummary() + QLatin1Char('.');
	showMessage(text);
}

} // namespace tallyhook
