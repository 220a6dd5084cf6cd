#include "dock/marker-dock.hpp"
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
		*label = session.markerLabel(*open);
	return open;
}

void MarkerDock::refreshStatus()
{
	const Session &session = markers->session();
	const bool active = session.active;
	QString openLabel;
	const Marker *open = active ? openClipForStatus(&openLabel) : nullptr;

	startButton->setEnabled(active && !open);
	startButton->setText(open ? QStringLiteral("STARTED") : QStringLiteral("START"));
	endButton->setEnabled(active);
	markButton->setEnabled(active);

	sessionNotesButton->setEnabled(!session.notesPath.isEmpty());
	sessionNotesButton->setText(session.kind == SessionKind::Stream ? QStringLiteral("Stream notes")
									: QStringLiteral("Recording notes"));

	const bool pulsing = endPulse->state() == QAbstractAnimation::Running;
	if (open && !pulsing) {
		endPulse->start();
	} else if (!open && pulsing) {
		endPulse->stop();
		endButton->setStyleSheet(QString());
	}

	if (active) {
		const QString clock = formatTime(markers->sessionTimeMs());
		if (session.kind == SessionKind::Stream)
			statusLabel->setText(
				QStringLiteral("\u25CF LIVE  %1  (stream only, not recording)").arg(clock));
		else if (markers->recordingPaused())
			statusLabel->setText(QStringLiteral("\u23F8 PAUSED  %1").arg(clock));
		else
			statusLabel->setText(QStringLiteral("\u25CF REC  %1").arg(clock));

		if (open)
			detailLabel->setText(
				QStringLiteral("%1 open since %2").arg(openLabel, timePointText(open->start)));
		else
			detailLabel->setText(QStringLiteral("No clip open"));
	} else {
		statusLabel->setText(QStringLiteral("Not recording or streaming"));
		detailLabel->setText(
			session.markers.isEmpty()
				? QStringLiteral("Start a recording or stream to add markers.")
				: QStringLiteral("Last session has ended. You can still fix notes in the list below."));
	}
}

void MarkerDock::showMessage(const QString &text)
{
	messageLabel->setText(text);
	messageLine->setVisible(true);
	messageTimer->start(8000);
}

} // namespace tallyhook
