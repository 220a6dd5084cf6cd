#include "marker-dock.hpp"

void MarkerDock::startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	if (Marker *open = session.openClip())
		closeClip(open, 0, Unknown, QString(), QStringLiteral("START was pressed again before END"));

	Marker clip;
	clip.id = session.nextId++;
	clip.type = Clip;
	clip.open = true;
	clip.start = {quality, ms, note, reason};
	session.markers.append(clip);
	commit();
}

void MarkerDock::closeClip(Marker *clip, qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	clip->open = false;
	clip->end = {quality, ms, note, reason};
	commit();
}

void MarkerDock::addMark(qint64 ms, const QString &note)
{
	Marker mark;
	mark.id = session.nextId++;
	mark.type = Mark;
	mark.start = {Exact, ms, note, QString()};
	session.markers.append(mark);
	commit();
}

void MarkerDock::commit()
{
	writeNotesFile();
	rebuildList();
	emit markersChanged();
}
