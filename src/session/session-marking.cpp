#include "session/marker-session.hpp"
#include "model/time-text.hpp"

namespace tallyhook {

void MarkerSession::startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	if (const Marker *open = current.openClip())
		closeClip(open->id, 0, TimeQuality::Unknown, QString(),
			  QStringLiteral("START was pressed again before END"));

	Marker clip;
	clip.type = MarkerType::Clip;
	clip.open = true;
	clip.start = {quality, ms, note, reason};
	appendMarker(clip);
}

void MarkerSession::closeClip(int clipId, qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	Marker *clip = current.findMarker(clipId);
	if (!clip)
		return;
	clip->open = false;
	clip->end = {quality, ms, note, reason};
	commit();
}

void MarkerSession::addMark(qint64 ms, const QString &note)
{
	Marker mark;
	mark.type = MarkerType::Mark;
	mark.start = {TimeQuality::Exact, ms, note, QString()};
	appendMarker(mark);
}

// Gives the marker the next id, then commits.
void MarkerSession::appendMarker(Marker marker)
{
	marker.id = current.nextId++;
	current.markers.append(marker);
	commit();
}

void MarkerSession::commit()
{
	forgetLabels();
	writeNotesFile();
	emit markersChanged();
}

const std::vector<LabelledMarker> &MarkerSession::labelledMarkers() const
{
	// Also worked out anew when the markers moved in memory or changed in
	// number without a commit, so that no stale pointer is ever handed out.
	if (!labelledValid || labelledFor != current.markers.constData() ||
	    labelled.size() != size_t(current.markers.size())) {
		labelled = current.labelledMarkers();
		labelledFor = current.markers.constData();
		labelledValid = true;
	}
	return labelled;
}

// One press: a marker at the time of the press, and a line that says so.
qint32 MarkerSession::pressHotkey(PressTime at, const char *done, const std::function<qint32(qint64 t)> &mark)
{
	if (!current.active)
		return 0;
	const qint64 t = timeOfPress(at);
	const qint32 id = mark(t);
	emit message(QStringLiteral("Hotkey: %1 at %2").arg(QLatin1String(done), formatTime(t)));
	return id;
}

qint32 MarkerSession::hotkeyStart(PressTime at, const QString &note)
{
	return pressHotkey(at, "clip started", [&](qint64 t) {
		if (const Marker *open = current.openClip())
			closeClip(open->id, 0, TimeQuality::Unknown, QString(),
				  QStringLiteral("START was pressed again before END"));
		const qint32 id = current.nextId;
		startClip(t, TimeQuality::Exact, note, QString());
		return id;
	});
}

qint32 MarkerSession::hotkeyEnd(PressTime at, const QString &note)
{
	return pressHotkey(at, "clip ended", [&](qint64 t) {
		if (const Marker *open = current.openClip()) {
			const qint32 id = open->id;
			closeClip(id, t, TimeQuality::Exact, note, QString());
			return id;
		}
		Marker clip;
		clip.type = MarkerType::Clip;
		clip.start = {TimeQuality::Unknown, 0, QString(), QStringLiteral("START was not pressed")};
		clip.end = {TimeQuality::Exact, t, note, QString()};
		const qint32 id = current.nextId;
		appendMarker(clip);
		return id;
	});
}

qint32 MarkerSession::hotkeyMark(PressTime at, const QString &note)
{
	return pressHotkey(at, "mark saved", [&](qint64 t) {
		const qint32 id = current.nextId;
		addMark(t, note);
		return id;
	});
}

} // namespace tallyhook
