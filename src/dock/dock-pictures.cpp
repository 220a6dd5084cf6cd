// The pictures of the markers: in the list's tooltips and the edit dialog
// (from the module's loader, made off the UI thread), and the review page of
// the Export menu, written on a thread of its own.

#include "dock/export-words.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-model.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "pictures/picture-loader.hpp"
#include "pictures/picture-words.hpp"
#include "review/review-page-job.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QToolTip>

namespace tallyhook {

void MarkerDock::setPictures(PictureLoader *loader)
{
	if (pictureLoader)
		disconnect(pictureLoader, nullptr, this, nullptr);
	pictureLoader = loader;
	listModel->setPictures(loader, [this] { return picturesRecording(); });
	if (loader) {
		connect(loader, &PictureLoader::pictureReady, this, &MarkerDock::refreshPictureToolTip);
		connect(loader, &PictureLoader::pictureReady, this, &MarkerDock::previewPictureReady);
	}
	refreshPreview();
}

// The recording the pictures come from; none for a stream.
QString MarkerDock::picturesRecording() const
{
	const Session &session = markers->session();
	return session.kind == SessionKind::Recording ? session.recordingPath : QString();
}

// A picture came while the pointer rests on its row: the tooltip shown
// takes it at once.
void MarkerDock::refreshPictureToolTip(const QString &recording, qint64 ms)
{
	if (!QToolTip::isVisible() || recording != picturesRecording())
		return;
	QWidget *viewport = markerList->viewport();
	const QPoint at = viewport->mapFromGlobal(QCursor::pos());
	const QModelIndex index = markerList->indexAt(at);
	if (!index.isValid() || !viewport->rect().contains(at))
		return;
	const Marker *marker = markers->session().findMarker(index.data(markerIdRole).toInt());
	if (!marker || (marker->start.ms != ms && marker->end.ms != ms))
		return;
	QToolTip::showText(QCursor::pos(), index.data(Qt::ToolTipRole).toString(), viewport,
			   markerList->visualRect(index));
}

void MarkerDock::writeReviewPage()
{
	if (!reviewJob || reviewJob->running())
		return;
	const Session &session = markers->session();
	if (session.markers.isEmpty() || session.notesPath.isEmpty())
		return;
	const WordLookup words = [](const char *key) {
		return text(key);
	};
	reviewJob->start(session, words, pictureLoader ? &pictureLoader->cache() : nullptr);
	reviewPageAction->setEnabled(false);
	showMessage(text("Tallyhook.Review.Working"));
}

void MarkerDock::reviewPageFinished(const ReviewPageResult &result)
{
	reviewPageAction->setEnabled(true);
	const QString title = text("Tallyhook.Export.Review");
	if (result.page.failure.kind != ExportFailureKind::None) {
		showMessage(sentences(
			{text("Tallyhook.Export.Failed").arg(title, exportFailureWords(result.page.failure))}));
		return;
	}
	if (result.page.cancelled)
		return;
	if (!result.written) {
		showMessage(text("Tallyhook.Export.NotWritten").arg(QDir::toNativeSeparators(result.path)));
		return;
	}
	QString said = text("Tallyhook.Export.Done").arg(QDir::toNativeSeparators(result.path));
	if (result.page.recordingFailure.failed() &&
	    result.page.recordingFailure.kind != PictureFailureKind::NoRecording)
		said += QStringLiteral(". ") + pictureFailureWords(result.page.recordingFailure,
								   result.page.recordingPath,
								   [](const char *key) { return text(key); });
	showMessage(said);
}

} // namespace tallyhook
