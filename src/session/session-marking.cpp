#include "marker-session.hpp"
#include "time-text.hpp"

void MarkerSession::startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	if (const Marker *open = current.openClip())
		closeClip(open->id, 0, Unknown, QString(), QStringLiteral("START was pressed again before END"));

	Marker clip;
	clip.type = Clip;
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
	mark.type = Mark;
	mark.start = {Exact, ms, note, QString()};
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
	writeNotesFile();
	emit markersChanged();
}

void MarkerSession::hotkeyStart(PressTime at)
{
	if (!current.active)
		return;
	const qint64 t = timeOfPress(at);
	if (const Marker *open = current.openClip())
		closeClip(open->id, 0, Unknown, QString(), QStringLiteral("START was pressed again before END"));
	startClip(t, Exact, QString(), QString());
	emit message(QStringLiteral("Hotkey: clip started at %1").arg(formatTime(t)));
}

void MarkerSession::hotkeyEnd(PressTime at)
{
	if (!current.active)
		return;
	const qint64 t = timeOfPress(at);
	if (const Marker *open = current.openClip()) {
		closeClip(open->id, t, Exact, QString(), QString());
	} else {
		Marker clip;
		clip.type = Clip;
		clip.start = {Unknown, 0, QString(), QStringLiteral("START was not pressed")};
		clip.end = {Exact, t, QString(), QString()};
		appendMarker(clip);
	}
	emit message(QStringLiteral("Hotkey: clip ended at %1").arg(formatTime(t)));
}

void MarkerSession::hotkeyMark(PressTime at)
{
	if (!current.active)
		return;
	const qint64 t = timeOfPress(at);
	addMark(t, QString());
	emit message(QStringLiteral("Hotkey: mark saved at %1").arg(formatTime(t)));
}
