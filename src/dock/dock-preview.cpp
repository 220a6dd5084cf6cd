// The pictures of the selected marker below the list, however it was
// selected (the keyboard, the pointer, a remote request): its START (or a
// mark's time) and a clip's END, or why a time has none, in the tooltip's
// words. A picture not made yet is asked of the loader and is simply not
// there until the loader tells that it is ready. The user can turn it off.

#include "dock/marker-dock.hpp"
#include "dock/marker-list-model.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/picture-preview.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"
#include "pictures/picture-loader.hpp"
#include "pictures/picture-words.hpp"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTimer>

#include <algorithm>

namespace tallyhook {

namespace {

// `loaderFailed` is set when the loader found no picture: a recording still
// being written may hold it later.
PreviewPicture previewTime(PictureLoader *loader, const QString &recording, const char *captionKey,
			   const TimePoint &point, bool &loaderFailed)
{
	PreviewPicture time;
	time.caption = text(captionKey) + QLatin1Char(' ') + timePointText(point);
	const WordLookup words = [](const char *key) {
		return text(key);
	};
	PictureFailure failure;
	if (point.quality == TimeQuality::Unknown) {
		failure.kind = PictureFailureKind::TimeUnknown;
	} else if (recording.isEmpty()) {
		failure.kind = PictureFailureKind::NoRecording;
	} else if (loader) {
		PictureAnswer answer = loader->picture(recording, point.ms);
		if (answer.state == PictureState::Ready)
			time.jpeg = answer.picture.jpeg;
		else if (answer.state == PictureState::Failed)
			failure = answer.failure;
		loaderFailed = loaderFailed || failure.failed();
	}
	time.reason = pictureFailureWords(failure, recording, words);
	return time;
}

} // namespace

QCheckBox *MarkerDock::buildPreview()
{
	picturePreview = new PicturePreview(this);
	picturePreview->setObjectName(QStringLiteral("picturePreview"));
	picturePreview->setAccessibleName(text("Tallyhook.Panel.Pictures"));

	auto *check = new QCheckBox(text("Tallyhook.Panel.Pictures"), this);
	check->setObjectName(QStringLiteral("showPictures"));
	check->setToolTip(text("Tallyhook.Panel.Pictures.Tip"));
	connect(check, &QCheckBox::toggled, this, [this](bool checked) { markers->setShowPictures(checked); });
	const auto showSetting = [this, check] {
		check->setChecked(markers->settings().showPictures());
		refreshPreview();
	};
	connect(markers, &MarkerSession::settingsChanged, this, showSetting);
	showSetting();

	QItemSelectionModel *selection = markerList->selectionModel();
	connect(selection, &QItemSelectionModel::currentChanged, this, &MarkerDock::refreshPreview);
	connect(selection, &QItemSelectionModel::selectionChanged, this, &MarkerDock::refreshPreview);

	// While the recording is being written, a time that it does not hold
	// yet is asked for again once the loader's answer has gone stale.
	previewRetry = new QTimer(this);
	previewRetry->setObjectName(QStringLiteral("previewRetry"));
	previewRetry->setSingleShot(true);
	previewRetry->setInterval(int(PictureLoader::failureKeptMs) + 500);
	connect(previewRetry, &QTimer::timeout, this, &MarkerDock::refreshPreview);
	// The recording finished: a time it did not hold yet is asked again.
	connect(markers, &MarkerSession::sessionEnded, this, &MarkerDock::refreshPreview);
	return check;
}

void MarkerDock::refreshPreview()
{
	const bool on = markers->settings().showPictures();
	previewMarkerId = 0;
	if (previewRetry)
		previewRetry->stop();
	const Marker *marker = nullptr;
	const QModelIndex current = markerList->currentIndex();
	if (on && current.isValid() && markerList->selectionModel()->isRowSelected(current.row(), QModelIndex()))
		marker = markers->session().findMarker(listModel->markerId(current.row()));
	// Only while a marker is selected: the list keeps all its room
	// otherwise. Selecting lays the panel out once; marking never does.
	picturePreview->setVisible(marker != nullptr);
	if (!marker) {
		picturePreview->showTimes({});
		return;
	}
	std::vector<PreviewPicture> times;
	bool loaderFailed = false;
	previewMarkerId = marker->id;
	const QString recording = picturesRecording();
	times.push_back(previewTime(pictureLoader, recording, "Tallyhook.List.Start", marker->start, loaderFailed));
	if (marker->type == MarkerType::Clip && !marker->open)
		times.push_back(previewTime(pictureLoader, recording, "Tallyhook.List.End", marker->end, loaderFailed));
	picturePreview->showTimes(times);
	if (loaderFailed && markers->session().active)
		previewRetry->start();
}

// After a change of the markers: only one that touched the marker shown
// (a new time, a note) shows it anew; a new marker elsewhere costs nothing.
void MarkerDock::followPreview(bool whole)
{
	if (whole) {
		refreshPreview();
		return;
	}
	if (previewMarkerId == 0)
		return;
	const MarkerDelta &delta = markers->lastChange();
	if (delta.orderMoved ||
	    std::find(delta.changed.begin(), delta.changed.end(), previewMarkerId) != delta.changed.end())
		refreshPreview();
}

// A picture came: the preview takes it when it is one of the shown marker's.
void MarkerDock::previewPictureReady(const QString &recording, qint64 ms)
{
	if (previewMarkerId == 0 || recording != picturesRecording())
		return;
	const Marker *marker = markers->session().findMarker(previewMarkerId);
	if (marker && (marker->start.ms == ms || marker->end.ms == ms))
		refreshPreview();
}

} // namespace tallyhook
