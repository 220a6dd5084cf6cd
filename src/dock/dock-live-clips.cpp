// Clip files while the recording or the stream goes on: the setting "Cut
// each clip when it ends", the list's menu for a clip (cut, open, show in
// its folder), each clip row's file state, and what the panel must say when
// a clip cannot be cut now.

#include "dock/clip-words.hpp"
#include "dock/export-words.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-model.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "live-clips/live-clips.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QUrl>
#include <QLayout>

namespace tallyhook {

namespace {

// Rounds to the nearest whole second by adding half a second before the integer division: 1499 ms
// gives 1, 1500 ms gives 2, and 400 ms gives 0.
QString seconds(qint64 ms)
{
	return QString::number((ms + 500) / 1000);
}

// Why a clip has no file (yet), in the user's words.
QString holdWords(const ClipFileStatus &status)
{
	// The label is worked out once for the cases that name the clip; the text for ReplaySave takes
	// none.
	const QString label = shownLabel(status.label);
	switch (status.hold) {
	case ClipFileHold::AfterStop:
		return text("Tallyhook.ClipFile.AfterStop").arg(label);
	case ClipFileHold::ReplaySave:
		return text("Tallyhook.ClipFile.WaitingReplay");
	case ClipFileHold::NothingToCut:
		return text("Tallyhook.ClipFile.NothingToCut").arg(label);
	case ClipFileHold::ReplayTooOld:
		// Both values go into one arg call, which fills the places in a single pass, so a percent
		// sign and digit inside a label is not taken for the second place.
		return text("Tallyhook.ClipFile.ReplayTooOld").arg(label, seconds(status.replayHeldMs));
	case ClipFileHold::ReplayMissing:
		return text("Tallyhook.ClipFile.ReplayMissing").arg(label);
	case ClipFileHold::None:
		break;
	}
	// Reached for None, which has no words; doneWords tests the hold before it adds a line.
	return QString();
}

// Joins up to three parts in a fixed order: how late the replay was, the hold, then what the cut
// itself reported. Here it serves failed clips, in the row's tooltip and in the message.
QString doneWords(const ClipFileStatus &status)
{
	QStringList lines;
	if (status.replayLateMs > 0)
		lines.append(text("Tallyhook.ClipFile.ReplayLate")
				     .arg(shownLabel(status.label), seconds(status.replayLateMs),
					  seconds(status.replayHeldMs)));
	if (status.hold != ClipFileHold::None)
		lines.append(holdWords(status));
	// The folder stays empty when the status has no path, as nothing was named to take a folder
	// from.
	const QString folder = status.path.isEmpty() ? QString() : QFileInfo(status.path).absolutePath();
	for (const QString &line : clipFilesWords(status.result, folder))
		lines.append(line);
	return sentences(lines);
}

// The tooltip for a row's file state. Waiting is split by its hold, since a clip may wait for the
// replay to be saved or for the stop; None gives an empty tooltip.
QString tipOf(const ClipFileStatus &status)
{
	switch (status.state) {
	case ClipFileState::None:
		break;
	case ClipFileState::Waiting:
		return status.hold == ClipFileHold::ReplaySave ? text("Tallyhook.ClipFile.WaitingReplay")
							       : text("Tallyhook.ClipFile.WaitingStop");
	case ClipFileState::Cutting:
		return text("Tallyhook.ClipFile.Cutting");
	case ClipFileState::Written:
		return text("Tallyhook.ClipFile.Written").arg(QDir::toNativeSeparators(status.path));
	case ClipFileState::Failed:
		return text("Tallyhook.ClipFile.Failed").arg(doneWords(status));
	}
	return QString();
}

// Waiting and Cutting share one icon, so only the tooltip tells them apart. None gives a null
// icon.
QIcon iconOf(ClipFileState state)
{
	QStyle *style = QApplication::style();
	switch (state) {
	case ClipFileState::None:
		break;
	case ClipFileState::Waiting:
	case ClipFileState::Cutting:
		return style->standardIcon(QStyle::SP_BrowserReload);
	case ClipFileState::Written:
		return style->standardIcon(QStyle::SP_DialogApplyButton);
	case ClipFileState::Failed:
		return style->standardIcon(QStyle::SP_MessageBoxWarning);
	}
	return QIcon();
}

} // namespace

// Creates the checkbox and passes its toggles on to the setting. It must run before
// followLiveClips, which uses cutAtEndCheck without testing it.
void MarkerDock::buildLiveClips(QLayout *layout)
{
	cutAtEndCheck = new QCheckBox(text("Tallyhook.Panel.CutAtEnd"), this);
	cutAtEndCheck->setObjectName(QStringLiteral("cutClipsWhenTheyEnd"));
	cutAtEndCheck->setToolTip(text("Tallyhook.Panel.CutAtEnd.Tip"));
	layout->addWidget(cutAtEndCheck);
	connect(cutAtEndCheck, &QCheckBox::toggled, this,
		[this](bool checked) { markers->setCutClipsWhenTheyEnd(checked); });
}

// Ties the panel to the setting, to LiveClips and to the list's menu requests; liveClips and
// markerList must exist by now.
void MarkerDock::followLiveClips()
{
	const auto showSetting = [this] {
		// Shows a setting changed elsewhere too. setChecked emits toggled only when the state
		// really changes, so setting and checkbox do not call each other without end.
		cutAtEndCheck->setChecked(markers->settings().cutClipsWhenTheyEnd());
	};
	connect(markers, &MarkerSession::settingsChanged, this, showSetting);
	showSetting();
	connect(liveClips, &LiveClips::statusChanged, this, &MarkerDock::showClipFile);
	// The answer travels as an int, and showCutAnswer casts it back to LiveClips::Ask.
	connect(liveClips, &LiveClips::asked, this,
		[this](int markerId, LiveClips::Ask answer) { showCutAnswer(markerId, int(answer)); });
	// Without this policy the list would not emit customContextMenuRequested, and clipMenu would
	// never run.
	markerList->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(markerList, &QWidget::customContextMenuRequested, this, &MarkerDock::clipMenu);
}

// Runs on each statusChanged: it updates the row first, then speaks in the message line only for
// Written and Failed. Waiting and Cutting show in the row alone.
void MarkerDock::showClipFile(int markerId)
{
	const ClipFileStatus *status = liveClips->status(markerId);
	if (!status) {
		// With no status for the marker, the row loses its state, icon and tooltip, so nothing of
		// an earlier cut stays behind.
		listModel->setClipFile(markerId, 0, QIcon(), QString());
		return;
	}
	listModel->setClipFile(markerId, int(status->state), iconOf(status->state), tipOf(*status));
	if (status->state == ClipFileState::Written) {
		QStringList said{text("Tallyhook.ClipFile.WrittenMessage")
					 .arg(shownLabel(status->label), QDir::toNativeSeparators(status->path))};
		// A late replay still gives a file, so the delay is added to the message of success.
		if (status->replayLateMs > 0)
			said.append(text("Tallyhook.ClipFile.ReplayLate")
					    .arg(shownLabel(status->label), seconds(status->replayLateMs),
						 seconds(status->replayHeldMs)));
		showMessage(sentences(said));
	} else if (status->state == ClipFileState::Failed) {
		// A hold says which clip it is about; a failed cut says it in its own words.
		showMessage(status->hold != ClipFileHold::None
				    ? doneWords(*status)
				    : text("Tallyhook.ClipFile.FailedMessage")
					      .arg(shownLabel(status->label), doneWords(*status)));
	}
}

// Answers a request to cut with a message where the row would not explain it: the clip must wait
// for the stop, is still open, or lacks times.
void MarkerDock::showCutAnswer(int markerId, int answer)
{
	const Marker *marker = markers->session().findMarker(markerId);
	// The marker may be gone when the answer comes; the label is then empty.
	const QString label = marker ? shownLabel(markers->session().markerLabel(*marker)) : QString();
	switch (LiveClips::Ask(answer)) {
	case LiveClips::Ask::AfterStop:
		showMessage(text("Tallyhook.ClipFile.AfterStop").arg(label));
		break;
	case LiveClips::Ask::Open:
		showMessage(text("Tallyhook.ClipFile.Open").arg(label));
		break;
	case LiveClips::Ask::NoTimes:
		showMessage(text("Tallyhook.ClipFile.NoTimes").arg(label));
		break;
	// Said by the row's state, or by its failure.
	case LiveClips::Ask::NothingToCut:
	case LiveClips::Ask::Queued:
	case LiveClips::Ask::FromReplay:
	case LiveClips::Ask::Again:
	case LiveClips::Ask::UnknownMarker:
	case LiveClips::Ask::NotAClip:
		break;
	}
}

// The menu appears only on a row that holds a clip: empty space, a marker no longer in the session
// and other marker types end here.
void MarkerDock::clipMenu(const QPoint &at)
{
	const QModelIndex index = markerList->indexAt(at);
	if (!index.isValid())
		return;
	const int markerId = listModel->markerId(index.row());
	const Marker *marker = markers->session().findMarker(markerId);
	if (!marker || marker->type != MarkerType::Clip)
		return;
	const ClipFileStatus *status = liveClips->status(markerId);
	// A copy of the path, filled only for a written file. The actions run after this method has
	// returned, so they capture this string and the marker's id, not the marker or status
	// pointers.
	const QString path = status && status->state == ClipFileState::Written ? status->path : QString();

	auto *menu = new QMenu(this);
	menu->setObjectName(QStringLiteral("clipMenu"));
	// popup returns at once, so the menu has to delete itself on closing; otherwise each request
	// would leave one more child on the panel.
	menu->setAttribute(Qt::WA_DeleteOnClose);
	QAction *cut = menu->addAction(text("Tallyhook.List.CutClip"));
	cut->setObjectName(QStringLiteral("cutClip"));
	// A clip still open has no end to cut to. This is the state when the menu was built, and it
	// does not follow later changes.
	cut->setEnabled(!marker->open);
	connect(cut, &QAction::triggered, this, [this, markerId] { liveClips->cut(markerId); });
	QAction *open = menu->addAction(text("Tallyhook.List.OpenClip"));
	open->setObjectName(QStringLiteral("openClip"));
	// Opening and showing need a finished file, so both stay grey until the state is Written.
	open->setEnabled(!path.isEmpty());
	connect(open, &QAction::triggered, this, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
	QAction *show = menu->addAction(text("Tallyhook.List.ShowClip"));
	show->setObjectName(QStringLiteral("showClip"));
	show->setEnabled(!path.isEmpty());
	// Opens the folder that holds the file, without selecting the file in it.
	connect(show, &QAction::triggered, this,
		[path] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); });
	// For a scroll area the requested position is in viewport coordinates, which is why indexAt
	// takes it as it is and the viewport maps it to the screen.
	menu->popup(markerList->viewport()->mapToGlobal(at));
}

} // namespace tallyhook
