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
#include <QGuiApplication>
#include <QToolTip>
#include <QTreeView>

namespace tallyhook {

void MarkerDock::setPictures(PictureLoader *loader)
{
	if (pictureLoader)
		disconnect(pictureLoader, nullptr, this, nullptr);
	pictureLoader = loader;
	listModel->setPictures(loader, [this] { return picturesRecording(); });
	if (loader)
		connect(loader, &PictureLoader::pictureReady, this, &MarkerDock::refreshPictureToolTip);
}

// The recording the pictures come from; none for a stream.
QString MarkerDock::picturesRecording() const
{
	const Session &session = markers->session();
	return session.kind == SessionKind::Recording ? session.recordingPath : QString();
}

// The row whose tooltip shows: the one under the pointer, or else the
// current row while the list has the keyboard (a row selected with the
// arrow keys shows its pictures as a hovered one does).
QModelIndex MarkerDock::toolTipRow(QPoint *at) const
{
	QWidget *viewport = markerList->viewport();
	const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
	const QModelIndex hovered = markerList->indexAt(pointer);
	if (hovered.isValid() && viewport->rect().contains(pointer)) {
		*at = QCursor::pos();
		return hovered;
	}
	const QModelIndex current = markerList->currentIndex();
	if (!markerList->hasFocus() || !current.isValid())
		return QModelIndex();
	*at = viewport->mapToGlobal(markerList->visualRect(current).bottomLeft());
	return current;
}

void MarkerDock::showToolTipOf(const QModelIndex &index, const QPoint &at)
{
	QToolTip::showText(at, index.data(Qt::ToolTipRole).toString(), markerList->viewport(),
			   markerList->visualRect(index));
}

// A row made current from the keyboard shows its tooltip beside it; the
// pointer's row keeps its own.
void MarkerDock::showCurrentRowToolTip()
{
	if (QGuiApplication::mouseButtons() != Qt::NoButton)
		return;
	if (!markerList->hasFocus() || !markerList->currentIndex().isValid())
		return;
	const QModelIndex index = markerList->currentIndex();
	showToolTipOf(index, markerList->viewport()->mapToGlobal(markerList->visualRect(index).bottomLeft()));
}

// A picture came while its row's tooltip shows: the tooltip takes it at once.
void MarkerDock::refreshPictureToolTip(const QString &recording, qint64 ms)
{
	if (!QToolTip::isVisible() || recording != picturesRecording())
		return;
	QPoint at;
	const QModelIndex index = toolTipRow(&at);
	if (!index.isValid())
		return;
	const Marker *marker = markers->session().findMarker(index.data(markerIdRole).toInt());
	if (!marker || (marker->start.ms != ms && marker->end.ms != ms))
		return;
	showToolTipOf(index, at);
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
