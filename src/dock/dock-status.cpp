#include "dock/marker-dock.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"
#include "dock/wrapped-line.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

namespace tallyhook {

// The open clip and its label, from what the last list rebuild found when
// that still matches the session, else looked up afresh.
const Marker *MarkerDock::openClipForStatus(QString *label) const
{
	const Session &session = markers->session();
	if (shownOpenClipIndex < 0)
		return nullptr;
	if (shownOpenClipIndex < session.markers.size()) {
		const Marker &shown = session.markers.at(shownOpenClipIndex);
		if (shown.id == shownOpenClipId && shown.type == MarkerType::Clip && shown.open) {
			*label = shownOpenClipLabel;
			return &shown;
		}
	}
	const Marker *open = session.openClip();
	if (open)
		*label = markerName(open->type, session.markerNumber(*open));
	return open;
}

void MarkerDock::refreshStatus()
{
	const Session &session = markers->session();
	const bool active = session.active;
	QString openLabel;
	const Marker *open = active ? openClipForStatus(&openLabel) : nullptr;

	startButton->setEnabled(active && !open);
	startButton->setText(text(open ? "Tallyhook.Panel.Started" : "Tallyhook.Panel.Start"));
	endButton->setEnabled(active);
	markButton->setEnabled(active);

	sessionNotesButton->setEnabled(!session.notesPath.isEmpty());
	sessionNotesButton->setText(text(session.kind == SessionKind::Stream ? "Tallyhook.Panel.StreamNotes"
									     : "Tallyhook.Panel.RecordingNotes"));

	const bool pulsing = endPulse->state() == QAbstractAnimation::Running;
	if (open && !pulsing) {
		endPulse->start();
	} else if (!open && pulsing) {
		endPulse->stop();
		endButton->setStyleSheet(QString());
	}

	if (active) {
		const QString clock = formatTime(markers->clock().nowMs());
		if (session.kind == SessionKind::Stream)
			statusLabel->setText(text("Tallyhook.Status.Live").arg(clock));
		else if (markers->recordingPaused())
			statusLabel->setText(text("Tallyhook.Status.Paused").arg(clock));
		else
			statusLabel->setText(text("Tallyhook.Status.Recording").arg(clock));

		if (open)
			detailLabel->setText(
				text("Tallyhook.Status.ClipOpen").arg(openLabel, timePointText(open->start)));
		else
			detailLabel->setText(text("Tallyhook.Status.NoClipOpen"));
	} else {
		statusLabel->setText(text("Tallyhook.Status.Idle"));
		detailLabel->setText(
			text(session.markers.isEmpty() ? "Tallyhook.Status.StartToMark" : "Tallyhook.Status.Ended"));
	}
}

void MarkerDock::showSessionMessage(const SessionMessage &news)
{
	showMessage(sessionMessageText(news));
}

void MarkerDock::showMessage(const QString &text)
{
	messageLabel->setText(text);
	messageTimer->start(8000);
}

} // namespace tallyhook
