/*
 * Tests how a session finds, orders, numbers and labels its markers, and which issues a marker
 * reports. The tests fill a Session through add, which gives out ids from 1 in the order of the
 * calls, then compare the sorted ids and labels with lists worked out by hand. Order comes from
 * Marker::sortKey with ties broken by id, and the numbers in the labels follow that order within
 * one marker type. The last test checks the one-pass labels of labelledMarkers against markerLabel
 * on random sessions.
 */
#include "model/session.hpp"
#include "tests/support/marker-builders.hpp"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>
#include <utility>

using namespace tallyhook;

// QtTest keeps table cells in QVariants, so the issues table can have a Marker column only with
// this declaration. It has to stand outside any namespace.
Q_DECLARE_METATYPE(Marker)

namespace {

// Turns an order into plain ids that can be compared with a literal list. It reads through the
// pointers, so the session they point into must not have changed since it was sorted.
QList<int> ids(const QList<const Marker *> &order)
{
	QList<int> result;
	for (const Marker *m : order)
		result << m->id;
	return result;
}

} // namespace

class MarkerOrderTest : public QObject {
	Q_OBJECT

private slots:
	void lookups()
	{
		Session session;
		// An empty session gives null for both lookups.
		QVERIFY(!session.findMarker(1));
		QVERIFY(!session.openClip());
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000), point(TimeQuality::Exact, 3000));
		QCOMPARE(session.findMarker(2)->type, MarkerType::Clip);
		QVERIFY(!session.findMarker(3));
		// Clip 2 has an end and was not added as open, so a session that holds a clip can still
		// have no open one.
		QVERIFY(!session.openClip());
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 4000), TimePoint(), true);
		QCOMPARE(session.openClip()->id, 3);
	}

	// A session shared with a snapshot (the notes writer keeps one after
	// every change) is only read by the const lookups: the block of markers
	// stays shared. A lookup that may be written through takes a block of
	// its own and leaves the snapshot as it was.
	void lookupsReadWithoutCopying()
	{
		Session session;
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000), TimePoint(), true);
		// The copy shares its marker block with session until one of them is written to. The const
		// reference below makes each call pick the const overload; calls on session itself would
		// pick the writable one.
		const Session snapshot = session;
		const Session &reading = session;

		QCOMPARE(reading.findMarker(2)->id, 2);
		QCOMPARE(reading.openClip()->id, 2);
		QCOMPARE(reading.markerLabel(*reading.findMarker(1)), QString("Mark 1"));
		// Numbers count within a type: the marker with id 2 is the first clip, hence 1.
		QCOMPARE(reading.markerNumber(*reading.findMarker(2)), 1);
		QCOMPARE(reading.labelledMarkers().size(), size_t(2));
		QCOMPARE(ids(reading.sortedMarkers()), (QList<int>{1, 2}));
		// constData gives the block's address without detaching, so equal addresses prove that
		// none of the reads above made a copy.
		QCOMPARE(reading.markers.constData(), snapshot.markers.constData());

		// session is not const, so this lookup is the writable one and detaches before the note is
		// set.
		session.findMarker(1)->start.note = QStringLiteral("edited");
		QVERIFY(session.markers.constData() != snapshot.markers.constData());
		QCOMPARE(snapshot.findMarker(1)->start.note, QString());
		session.openClip()->open = false;
		QVERIFY(snapshot.openClip());
		// Writes through the pointers of the non-const sort. The new note must reach session's own
		// markers, not temporary copies, and must not show in the snapshot.
		for (Marker *marker : session.sortedMarkers())
			marker->start.note = QStringLiteral("all");
		QCOMPARE(snapshot.findMarker(2)->start.note, QString());
		QCOMPARE(session.findMarker(2)->start.note, QString("all"));
	}

	void earlierStartMovesUpAndRenumbers()
	{
		Session session;
		// Only the id is kept, because add returns a reference and the later adds may move the
		// markers.
		const int firstId =
			add(session, MarkerType::Clip, point(TimeQuality::Exact, 600000), TimePoint(), true).id;
		QCOMPARE(session.markerLabel(*session.findMarker(firstId)), QString("Clip 1"));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 300000));
		add(session, MarkerType::Clip, point(TimeQuality::Estimated, 120000));

		const QList<const Marker *> order = std::as_const(session).sortedMarkers();
		// Starts of 120000, 300000 and 600000 ms put the ids in the order 3, 2, 1, the reverse of
		// adding. The estimated start sorts by its time just like an exact one.
		QCOMPARE(ids(order), (QList<int>{3, 2, 1}));
		QCOMPARE(session.markerLabel(*session.findMarker(3)), QString("Clip 1"));
		QCOMPARE(session.markerLabel(*session.findMarker(2)), QString("Mark 1"));
		// The clip that was "Clip 1" keeps its id 1 but is now the second clip by time. The mark
		// between the two clips does not count towards their numbers.
		QCOMPARE(session.markerLabel(*session.findMarker(1)), QString("Clip 2"));
	}

	void sortKeys_data()
	{
		QTest::addColumn<int>("type");
		QTest::addColumn<int>("startQuality");
		QTest::addColumn<int>("endQuality");
		QTest::addColumn<qint64>("key");
		// The largest qint64 is the key of a marker without a usable time, which puts it after
		// those with a known one.
		const qint64 last = std::numeric_limits<qint64>::max();
		QTest::newRow("known start") << int(MarkerType::Clip) << int(TimeQuality::Estimated)
					     << int(TimeQuality::Exact) << qint64(5000);
		// Without a start, a clip falls back to its end, 7000.
		QTest::newRow("clip known end only") << int(MarkerType::Clip) << int(TimeQuality::Unknown)
						     << int(TimeQuality::Exact) << qint64(7000);
		QTest::newRow("clip nothing known")
			<< int(MarkerType::Clip) << int(TimeQuality::Unknown) << int(TimeQuality::Unknown) << last;
		// A mark has no such fallback: even an exact end leaves it at the last key.
		QTest::newRow("mark unknown ignores end")
			<< int(MarkerType::Mark) << int(TimeQuality::Unknown) << int(TimeQuality::Exact) << last;
	}
	void sortKeys()
	{
		QFETCH(int, type);
		QFETCH(int, startQuality);
		QFETCH(int, endQuality);
		QFETCH(qint64, key);
		Marker m;
		m.type = static_cast<MarkerType>(type);
		// Start and end get 5000 and 7000 whatever their quality, so a row with an unknown time
		// shows that the quality decides and not the number beside it.
		m.start = point(static_cast<TimeQuality>(startQuality), 5000);
		m.end = point(static_cast<TimeQuality>(endQuality), 7000);
		QCOMPARE(m.sortKey(), key);
	}

	void unknownTimesSortLastByIdAndTiesById()
	{
		Session session;
		add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0), TimePoint(),
		    true);                                                         // 1: open, start unknown
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 480000)); // 2
		add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0),
		    point(TimeQuality::Unknown, 0)); // 3: nothing known
		add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0),
		    point(TimeQuality::Exact, 420000));                            // 4: sorts at its end
		add(session, MarkerType::Mark, point(TimeQuality::Unknown, 0));    // 5
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 360000)); // 6
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 480000)); // 7: same time as 2
		// Marker 6 leads with 360000, then 4 with its end at 420000. Markers 2 and 7 tie at 480000
		// and go by id. Markers 1, 3 and 5 share the last key and go by id too, although 1 is an
		// open clip and 5 a mark.
		QCOMPARE(ids(std::as_const(session).sortedMarkers()), (QList<int>{6, 4, 2, 7, 1, 3, 5}));
	}

	// The words are compared as a list, so their order counts as well: no start, no end,
	// estimated, no note.
	void issues_data()
	{
		QTest::addColumn<Marker>("marker");
		QTest::addColumn<QStringList>("words");

		Marker open;
		open.type = MarkerType::Clip;
		open.open = true;
		open.start = point(TimeQuality::Exact, 1000, "go");
		// A clip that is still open is not blamed for its missing end.
		QTest::newRow("open clip with note") << open << QStringList();

		// The copy keeps the exact start and the note "go", so closing it without an end adds just
		// one issue.
		Marker closedBySecondStart = open;
		closedBySecondStart.open = false;
		closedBySecondStart.end.reason = "START was pressed again before END";
		QTest::newRow("closed by second start") << closedBySecondStart << QStringList{"no end"};

		Marker estimated;
		estimated.type = MarkerType::Clip;
		estimated.start = point(TimeQuality::Estimated, 1000);
		QTest::newRow("estimated start, no end, no note")
			<< estimated << QStringList{"no end", "estimated", "no note"};

		Marker nothing;
		nothing.type = MarkerType::Clip;
		// The start's quality stays at its default, which has to count as unknown. A reason
		// explains a missing time but does not stand in for a note.
		nothing.start.reason = "START was not pressed";
		QTest::newRow("unknown start is not estimated")
			<< nothing << QStringList{"no start", "no end", "no note"};

		Marker endNoteOnly;
		endNoteOnly.type = MarkerType::Clip;
		// Zero is a valid start time; an exact 0 ms must not be taken for a missing start.
		endNoteOnly.start = point(TimeQuality::Exact, 0);
		endNoteOnly.end = point(TimeQuality::Exact, 5000, "goal");
		QTest::newRow("note on the end counts") << endNoteOnly << QStringList();

		Marker mark;
		mark.type = MarkerType::Mark;
		mark.start = point(TimeQuality::Exact, 1000, "chat");
		QTest::newRow("mark with note") << mark << QStringList();

		Marker markUnknown;
		markUnknown.type = MarkerType::Mark;
		markUnknown.start.reason = "a reason is not a note";
		QTest::newRow("mark never has no start") << markUnknown << QStringList{"no note"};

		Marker markEstimated;
		markEstimated.type = MarkerType::Mark;
		markEstimated.start = point(TimeQuality::Estimated, 1000);
		QTest::newRow("estimated mark") << markEstimated << QStringList{"estimated", "no note"};
	}
	void issues()
	{
		QFETCH(Marker, marker);
		QFETCH(QStringList, words);
		QCOMPARE(issueNames(marker.issues()), words);
	}

	// A marker that is not in the session is labelled with the number of markers of its type: two
	// clips give "Clip 2", one mark gives "Mark 1". It does not get the next free number.
	void labelOfMissingIdCountsTheType()
	{
		Session session;
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 1000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 2000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 3000));
		Marker ghost;
		ghost.id = 99;
		ghost.type = MarkerType::Clip;
		QCOMPARE(session.markerLabel(ghost), QString("Clip 2"));
		ghost.type = MarkerType::Mark;
		QCOMPARE(session.markerLabel(ghost), QString("Mark 1"));
	}

	// The labels of one sorted pass must equal the labels defined marker by
	// marker, whatever the mix of times, qualities and ties.
	void onePassLabelsMatchMarkerLabel()
	{
		// The fixed seed repeats the same rounds on each run, so a failure can be reproduced.
		QRandomGenerator random(20241216);
		for (int round = 0; round < 200; ++round) {
			Session session;
			// From 0 to 59 markers, so a round may also test an empty session.
			const int count = int(random.bounded(60));
			for (int i = 0; i < count; ++i) {
				const auto quality = [&] {
					return static_cast<TimeQuality>(random.bounded(3));
				};
				// Few distinct times, so that ties are common.
				const qint64 ms = qint64(random.bounded(8)) * 1000;
				// The end lies 0, 1000 or 2000 ms after the start, so an end used as sort key can
				// tie with another marker's start.
				Marker &m = add(session, random.bounded(2) ? MarkerType::Clip : MarkerType::Mark,
						point(quality(), ms),
						point(quality(), ms + qint64(random.bounded(3)) * 1000));
				m.open = false;
			}
			// Deleting some markers leaves gaps in the ids.
			for (int i = session.markers.size() - 1; i >= 0; i -= 3)
				session.markers.removeAt(i);

			// The entries point into session.markers, so the removals have to be finished before
			// this call.
			const std::vector<LabelledMarker> labelled = session.labelledMarkers();
			QCOMPARE(int(labelled.size()), int(session.markers.size()));
			for (const LabelledMarker &entry : labelled)
				QCOMPARE(entry.label(), session.markerLabel(*entry.marker));
			QList<const Marker *> order;
			for (const LabelledMarker &entry : labelled)
				order << entry.marker;
			// Compares addresses, not just ids: both calls must refer to the session's own markers
			// in the same order. The const overload is needed for the list types to match.
			QCOMPARE(order, std::as_const(session).sortedMarkers());
		}
	}
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(MarkerOrderTest)
#include "test-marker-order.moc"
