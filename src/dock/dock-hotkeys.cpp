#include "marker-dock.hpp"
#include "time-text.hpp"

// Hotkeys never ask: one press, one marker at the current session time.

qint32 MarkerDock::hotkeyStart(PressTime at, const QString &note)
{
	if (!session.active)
		return 0;
	const qint64 t = timeOfPress(at);
	if (Marker *open = session.openClip())
		closeClip(open, 0, Unknown, QString(), QStringLiteral("START was pressed again before END"));
	const qint32 id = session.nextId;
	startClip(t, Exact, note, QString());
	showMessage(QStringLiteral("Hotkey: clip started at %1").arg(formatTime(t)));
	return id;
}

qint32 MarkerDock::hotkeyEnd(PressTime at, const QString &note)
{
	if (!session.active)
		return 0;
	const qint64 t = timeOfPress(at);
	qint32 id = 0;
	if (Marker *open = session.openClip()) {
		id = open->id;
		closeClip(open, t, Exact, note, QString());
	} else {
		Marker clip;
		clip.id = id = session.nextId++;
		clip.type = Clip;
		clip.start = {Unknown, 0, QString(), QStringLiteral("START was not pressed")};
		clip.end = {Exact, t, note, QString()};
		session.markers.append(clip);
		commit();
	}
	showMessage(QStringLiteral("Hotkey: clip ended at %1").arg(formatTime(t)));
	return id;
}

qint32 MarkerDock::hotkeyMark(PressTime at, const QString &note)
{
	if (!session.active)
		return 0;
	const qint64 t = timeOfPress(at);
	const qint32 id = session.nextId;
	addMark(t, note);
	showMessage(QStringLiteral("Hotkey: mark saved at %1").arg(formatTime(t)));
	return id;
}
