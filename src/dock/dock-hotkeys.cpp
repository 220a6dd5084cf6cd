#include "marker-dock.hpp"
#include "time-text.hpp"

// Hotkeys never ask: one press, one marker at the current session time.

void MarkerDock::hotkeyStart(PressTime at)
{
	if (!session.active)
		return;
	const qint64 t = timeOfPress(at);
	if (Marker *open = session.openClip())
		closeClip(open, 0, Unknown, QString(), QStringLiteral("START was pressed again before END"));
	startClip(t, Exact, QString(), QString());
	showMessage(QStringLiteral("Hotkey: clip started at %1").arg(formatTime(t)));
}

void MarkerDock::hotkeyEnd(PressTime at)
{
	if (!session.active)
		return;
	const qint64 t = timeOfPress(at);
	if (Marker *open = session.openClip()) {
		closeClip(open, t, Exact, QString(), QString());
	} else {
		Marker clip;
		clip.id = session.nextId++;
		clip.type = Clip;
		clip.start = {Unknown, 0, QString(), QStringLiteral("START was not pressed")};
		clip.end = {Exact, t, QString(), QString()};
		session.markers.append(clip);
		commit();
	}
	showMessage(QStringLiteral("Hotkey: clip ended at %1").arg(formatTime(t)));
}

void MarkerDock::hotkeyMark(PressTime at)
{
	if (!session.active)
		return;
	const qint64 t = timeOfPress(at);
	addMark(t, QString());
	showMessage(QStringLiteral("Hotkey: mark saved at %1").arg(formatTime(t)));
}
