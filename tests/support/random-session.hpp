#pragma once

// Random sessions of the kind the panel makes: trimmed notes (single-line for
// markers, several lines for the session notes), system reasons, exact,
// estimated and unknown times, at most one open clip. The same seed always
// gives the same session.

#include "model/display-order.hpp"
#include "model/session.hpp"

#include <QRandomGenerator>
#include <QStringList>

namespace tallyhook {

class RandomSession {
public:
	explicit RandomSession(quint32 seed) : random(seed) {}

	Session make()
	{
		Session session;
		session.kind = chance(4) ? SessionKind::Stream : SessionKind::Recording;
		if (session.kind == SessionKind::Recording) {
			const QString folder =
				chance(10) ? QStringLiteral("/")
					   : QStringLiteral("/srv/vid\u00e9os/") + word() + QLatin1Char('/');
			session.recordingPath =
				folder + text(3).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".mkv");
			if (session.recordingPath.endsWith(QLatin1String("/.mkv")))
				session.recordingPath.insert(session.recordingPath.size() - 4, QLatin1Char('x'));
		}
		if (!chance(20))
			session.started = QDateTime(QDate(2020 + pick(6), 1 + pick(12), 1 + pick(28)),
						    QTime(pick(24), pick(60), pick(60)));
		if (chance(2))
			session.sessionNote = note(4);
		if (chance(2))
			session.closingNote = note(4);
		if (chance(2))
			session.endLine = text(6);

		const int count = pick(12);
		qint64 now = 0;
		for (int i = 0; i < count; ++i) {
			now += pick(chance(10) ? 4000000 : 90000);
			Marker marker;
			marker.id = session.nextId++;
			marker.type = chance(3) ? MarkerType::Mark : MarkerType::Clip;
			marker.start = timePoint(now);
			if (marker.type == MarkerType::Clip)
				marker.end = timePoint(now + pick(300000));
			session.markers.append(marker);
		}
		if (!session.markers.isEmpty() && session.markers.last().type == MarkerType::Clip && chance(3)) {
			session.markers.last().open = true;
			session.markers.last().end = TimePoint();
		}
		return session;
	}

	// A single-line text of up to `words` pieces, trimmed as the dialogs do.
	QString text(int words)
	{
		static const QStringList pieces = {
			QStringLiteral("boss"),       QStringLiteral("fight"),  QStringLiteral("%1"),
			QStringLiteral("(joke)"),     QStringLiteral("  ("),    QStringLiteral(")"),
			QStringLiteral("a,b"),        QStringLiteral("\"q\""),  QStringLiteral("\u00e9t\u00e9"),
			QStringLiteral("\U0001F3AE"), QStringLiteral("~"),      QStringLiteral("00:01:02"),
			QStringLiteral("--"),         QStringLiteral("Clip 1"), QStringLiteral(";#="),
			QStringLiteral("\\"),         QStringLiteral("<&>"),    QStringLiteral("\t"),
			QStringLiteral("x\ny"),
		};
		QString out;
		const int n = 1 + pick(words);
		for (int i = 0; i < n; ++i) {
			if (i > 0)
				out += QLatin1Char(' ');
			out += pieces.at(pick(int(pieces.size())));
		}
		return out.trimmed();
	}

	// A note of several lines, some empty, trimmed as a whole.
	QString note(int lines)
	{
		QStringList out;
		const int n = 1 + pick(lines);
		for (int i = 0; i < n; ++i)
			out.append(chance(4) ? QString() : QStringLiteral("  ") + text(5));
		return out.join(QLatin1Char('\n')).trimmed();
	}

	TimePoint timePoint(qint64 ms)
	{
		static const QStringList reasons = {
			QStringLiteral("already in progress when START was pressed"),
			QStringLiteral("START was pressed again before END"),
			QStringLiteral("End was not pressed"),
		};
		TimePoint point;
		const int kind = pick(10);
		point.quality =
			kind < 6 ? TimeQuality::Exact : (kind < 8 ? TimeQuality::Estimated : TimeQuality::Unknown);
		point.ms = point.quality == TimeQuality::Unknown ? 0 : ms;
		if (chance(2))
			point.note = text(6);
		if (point.quality != TimeQuality::Exact || chance(8))
			point.reason = chance(4) ? text(4) : reasons.at(pick(int(reasons.size())));
		return point;
	}

	// One change of a kind the panel makes: a new marker, a removal, a new
	// note, a new start or end time. Given lowId, now and then the new
	// marker has an id below all others (counting down from *lowId), as no
	// panel makes one; it goes first in the session's markers. Given delta,
	// the change is noted there as MarkerSession notes its own.
	void changeOne(Session &session, qint32 *lowId = nullptr, MarkerDelta *delta = nullptr)
	{
		const int count = int(session.markers.size());
		MarkerDelta ignored;
		MarkerDelta &noted = delta ? *delta : ignored;
		const auto changed = [&](int index) -> Marker & {
			noted.changed.push_back(session.markers.at(index).id);
			return session.markers[index];
		};
		switch (pick(5)) {
		case 0: {
			Marker added;
			added.id = lowId && chance(8) ? --*lowId : session.nextId++;
			added.type = chance(2) ? MarkerType::Mark : MarkerType::Clip;
			added.start = timePoint(pick(8000000));
			session.markers.insert(added.id < 0 ? 0 : count, added);
			noted.added.push_back(added.id);
			break;
		}
		case 1:
			if (count > 0) {
				const int index = pick(count);
				noted.removed.push_back(session.markers.at(index).id);
				session.markers.removeAt(index);
			}
			break;
		case 2:
			if (count > 0)
				changed(pick(count)).start.note = text(3);
			break;
		case 3:
			if (count > 0)
				changed(pick(count)).start = timePoint(pick(8000000));
			break;
		default:
			if (count > 0)
				changed(pick(count)).end = timePoint(pick(8000000));
			break;
		}
	}

	int pick(int bound) { return bound <= 0 ? 0 : int(random.bounded(bound)); }
	bool chance(int oneIn) { return pick(oneIn) == 0; }
	QString word() { return QStringLiteral("w%1").arg(pick(1000)); }

	QRandomGenerator random;
};

} // namespace tallyhook
