// What remote tools send and are told: request checks, the JSON of markers
// and sessions, the marker changes between two looks, chapter names.

#include "tests/support/marker-builders.hpp"
#include "remote/marker-changes.hpp"
#include "remote/marker-json.hpp"
#include "remote/marker-requests.hpp"
#include "tests/support/random-session.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <map>

using namespace tallyhook;

// Lets QTest::addColumn<Marker> and QFETCH carry a marker, which travels between them as a
// QVariant. The macro specialises a template of Qt's own, so it has to stand at global scope,
// outside the namespace below.
Q_DECLARE_METATYPE(Marker)

namespace {

// Malformed text raises no error here: fromJson gives a null document and object() an empty
// object. A mistyped request row would therefore act like a request without a type.
QJsonObject json(const char *text)
{
	return QJsonDocument::fromJson(QByteArray(text)).object();
}

// One line such as "added Clip 1, changed Clip 2", in the order the tracker gave. The label comes
// from the JSON of the change, so a comparison covers the label that a remote tool would be told
// as well as the kind and the order.
QString changesText(const std::vector<MarkerChange> &changes)
{
	QStringList parts;
	for (const MarkerChange &change : changes) {
		const char *kind = change.kind == MarkerChange::Kind::Added     ? "added"
				   : change.kind == MarkerChange::Kind::Changed ? "changed"
										: "removed";
		parts << QStringLiteral("%1 %2").arg(QLatin1String(kind), change.marker.value("label").toString());
	}
	return parts.join(QStringLiteral(", "));
}

// Puts kind and marker into one comparable value. An array keeps its order, so two lists are equal
// only if they tell the same changes in the same sequence.
QJsonArray changesJson(const std::vector<MarkerChange> &changes)
{
	QJsonArray all;
	for (const MarkerChange &change : changes)
		all.append(QJsonObject{{"kind", int(change.kind)}, {"marker", change.marker}});
	return all;
}

// Ids and label numbers in display order.
QList<QPair<qint32, int>> labels(const std::vector<LabelledMarker> &ordered)
{
	// Ids and numbers are copied out of the entries, which only point at markers. The result can
	// thus be kept while the session changes and be compared afterwards.
	QList<QPair<qint32, int>> result;
	for (const LabelledMarker &entry : ordered)
		result.append({entry.marker->id, entry.number});
	return result;
}

// Apart from the markers that the delta names, the same markers in the same
// order with the same labels.
bool othersStayed(const QList<QPair<qint32, int>> &before, const QList<QPair<qint32, int>> &after,
		  const MarkerDelta &delta)
{
	// Added, changed and removed markers are pooled: all of them may move or get another number
	// without counting against the delta.
	QSet<qint32> named;
	for (const std::vector<qint32> *ids : {&delta.added, &delta.changed, &delta.removed})
		named.unite(QSet<qint32>(ids->begin(), ids->end()));
	// Drops the named markers and keeps the rest in order. If marker 3 is added in front of marker
	// 1, the lists (1,1) and (3,1),(1,2) become (1,1) and (1,2): they differ, as marker 1 was
	// renumbered without being named.
	const auto others = [&](const QList<QPair<qint32, int>> &list) {
		QList<QPair<qint32, int>> kept;
		for (const auto &entry : list) {
			if (!named.contains(entry.first))
				kept.append(entry);
		}
		return kept;
	};
	return others(before) == others(after);
}

} // namespace

// Qt Test calls the private slots one by one and runs a slot once per row when a slot of the same
// name ending in _data fills a table for it. The class has no fields, so tests share nothing and a
// new one can go anywhere among them.
class RemoteTest : public QObject {
	Q_OBJECT

private slots:
	void addMarkerRequests_data()
	{
		// A row holds the request and what should come of it. Refused rows name the offending
		// field and leave type and note at 0 and empty, which are not compared; accepted rows
		// leave the field empty.
		QTest::addColumn<QJsonObject>("request");
		QTest::addColumn<bool>("ok");
		QTest::addColumn<int>("type");
		QTest::addColumn<QString>("note");
		QTest::addColumn<QString>("field");

		// The enum goes through the table as an int, so it needs no metatype declaration of its
		// own.
		const int start = int(RemoteMarkType::Start), end = int(RemoteMarkType::End),
			  mark = int(RemoteMarkType::Mark);
		QTest::newRow("start") << json(R"({"type":"start"})") << true << start << QString() << QString();
		QTest::newRow("end with note") << json(R"({"type":"end","note":"boss down"})") << true << end
					       << QStringLiteral("boss down") << QString();
		// A null note counts as no note, unlike a null type, which is refused further down.
		QTest::newRow("mark, null note")
			<< json(R"({"type":"mark","note":null})") << true << mark << QString() << QString();
		// The tab, the quotes, the percent sign and the space at the end must all come through: a
		// parser that trimmed the note would fail this row.
		QTest::newRow("note kept as sent")
			<< json("{\"type\":\"mark\",\"note\":\"\\t\\\"q\\\" %1 \xF0\x9F\x8E\xAC \"}") << true << mark
			<< QStringLiteral("\t\"q\" %1 🎬 ") << QString();
		// Built from the constant, so this row and the one that is a character too long follow it
		// if it changes. The literal 1000 is pinned by noteLengths.
		QTest::newRow("note of the longest length")
			<< QJsonObject{{"type", "mark"}, {"note", QString(maxRemoteNoteLength, QLatin1Char('x'))}}
			<< true << mark << QString(maxRemoteNoteLength, QLatin1Char('x')) << QString();
		QTest::newRow("unknown fields ignored")
			<< json(R"({"type":"mark","colour":"red"})") << true << mark << QString() << QString();

		QTest::newRow("no type") << json(R"({"note":"x"})") << false << 0 << QString()
					 << QStringLiteral("type");
		QTest::newRow("null type")
			<< json(R"({"type":null})") << false << 0 << QString() << QStringLiteral("type");
		QTest::newRow("type in capitals")
			<< json(R"({"type":"START"})") << false << 0 << QString() << QStringLiteral("type");
		QTest::newRow("type not a word")
			<< json(R"({"type":2})") << false << 0 << QString() << QStringLiteral("type");
		QTest::newRow("unknown type")
			<< json(R"({"type":"clip"})") << false << 0 << QString() << QStringLiteral("type");
		// A note that is there but is neither text nor null is refused rather than converted or
		// dropped. The type is valid in these rows, so the error has to name the note.
		QTest::newRow("note a number")
			<< json(R"({"type":"mark","note":5})") << false << 0 << QString() << QStringLiteral("note");
		QTest::newRow("note an object") << json(R"({"type":"mark","note":{"text":"x"}})") << false << 0
						<< QString() << QStringLiteral("note");
		QTest::newRow("note too long")
			<< QJsonObject{{"type", "mark"}, {"note", QString(maxRemoteNoteLength + 1, QLatin1Char('x'))}}
			<< false << 0 << QString() << QStringLiteral("note");
	}

	void addMarkerRequests()
	{
		QFETCH(QJsonObject, request);
		QFETCH(bool, ok);
		QFETCH(int, type);
		QFETCH(QString, note);
		QFETCH(QString, field);

		AddMarkerRequest parsed;
		QJsonObject error;
		QCOMPARE(parseAddMarker(request, &parsed, &error), ok);
		// The parsed request is looked at only on success; after a refusal the error object alone
		// counts.
		if (ok) {
			QCOMPARE(int(parsed.type), type);
			QCOMPARE(parsed.note, note);
			QVERIFY(error.isEmpty());
		} else {
			// The default of true makes this fail when the reply has no "ok" at all, which a plain
			// toBool() would read as false.
			QCOMPARE(error.value("ok").toBool(true), false);
			QCOMPARE(error.value("field").toString(), field);
			// The message names the field too, for a person reading it.
			QVERIFY2(error.value("error").toString().startsWith(field),
				 qPrintable(error.value("error").toString()));
		}
	}

	// At most 1000 characters, counted as code points: an emoji (two UTF-16
	// units) is one, and so is each combining mark.
	void noteLengths_data()
	{
		QTest::addColumn<QString>("note");
		QTest::addColumn<bool>("ok");
		const QString emoji = QStringLiteral("\U0001F3AC");
		const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent
		QTest::newRow("1000 ASCII") << QString(1000, QLatin1Char('x')) << true;
		QTest::newRow("1001 ASCII") << QString(1001, QLatin1Char('x')) << false;
		// 2000 UTF-16 units but 1000 code points, so a check on QString::size() would wrongly
		// refuse it.
		QTest::newRow("1000 emoji") << emoji.repeated(1000) << true;
		QTest::newRow("1001 emoji") << emoji.repeated(1001) << false;
		// The exact edge: 999 + 1 is 1000 code points, though the string has 1001 units.
		QTest::newRow("999 ASCII and an emoji") << QString(999, QLatin1Char('x')) + emoji << true;
		QTest::newRow("1000 ASCII and an emoji") << QString(1000, QLatin1Char('x')) + emoji << false;
		// Each letter is two code points, e and the accent, so 500 of them reach the limit of 1000
		// although a reader sees 500 characters. One more accent makes 1001.
		QTest::newRow("500 accented letters") << accented.repeated(500) << true;
		QTest::newRow("500 accented letters and one more mark")
			<< accented.repeated(500) + QStringLiteral("\u0301") << false;
	}

	void noteLengths()
	{
		QFETCH(QString, note);
		QFETCH(bool, ok);
		AddMarkerRequest parsed;
		QJsonObject error;
		// The type is valid, so the length of the note alone decides the outcome.
		QCOMPARE(parseAddMarker(QJsonObject{{"type", "mark"}, {"note", note}}, &parsed, &error), ok);
		if (ok)
			QCOMPARE(parsed.note, note);
		else
			QCOMPARE(error.value("error").toString(),
				 QStringLiteral("note is longer than 1000 characters"));
	}

	void codePoints_data()
	{
		QTest::addColumn<QString>("text");
		QTest::addColumn<int>("count");
		// The two halves of the surrogate pair for U+1F3AC, also used apart to build strings that
		// are not valid UTF-16. Only a high half directly followed by a low one counts as one; a
		// half left alone counts as one by itself.
		const QString high(QChar(0xD83C)), low(QChar(0xDFAC)), a = QStringLiteral("a");
		QTest::newRow("empty") << QString() << 0;
		QTest::newRow("ASCII") << QStringLiteral("abc") << 3;
		QTest::newRow("pair") << high + low << 1;
		QTest::newRow("lone high at the end") << a + high << 2;
		QTest::newRow("lone low") << low + a << 2;
		// The first high half has no low half after it and counts alone, then the pair counts
		// once: 1 + 1 = 2. A counter that skipped a unit after every high half would go wrong
		// here.
		QTest::newRow("high, then a pair") << high + high + low << 2;
		QTest::newRow("two lows after a high") << high + low + low << 2;
	}

	void codePoints()
	{
		QFETCH(QString, text);
		QFETCH(int, count);
		QCOMPARE(codePointCount(text), count);
	}

	void markersAsJson_data()
	{
		QTest::addColumn<Marker>("marker");
		QTest::addColumn<QString>("expected");

		// An open clip still has an "end" object, with ms -1 and dashes for the time, so a reader
		// can tell it from a mark, which has no such key. 61000 ms is 00:01:01.
		QTest::newRow("open clip")
			<< marker(1, MarkerType::Clip, point(TimeQuality::Exact, 61000, "intro"), TimePoint(), true)
			<< R"({"id":1,"label":"Clip 1","open":true,"type":"clip",)"
			   R"("start":{"ms":61000,"note":"intro","quality":"exact","reason":"","time":"00:01:01"},)"
			   R"("end":{"ms":-1,"note":"","quality":"open","reason":"","time":"--:--:--"}})";
		// An unknown time hides its number: the point holds 5000 ms but the JSON says -1. An
		// estimated one keeps its number and gets a tilde, and 90500 ms shows as 00:01:30, the
		// half second dropped. The label is Clip 1 despite id 2, as numbers count markers of a
		// type.
		QTest::newRow("estimated and unknown")
			<< marker(2, MarkerType::Clip, point(TimeQuality::Unknown, 5000, "", "START was not pressed"),
				  point(TimeQuality::Estimated, 90500))
			<< R"({"id":2,"label":"Clip 1","open":false,"type":"clip",)"
			   R"("start":{"ms":-1,"note":"","quality":"unknown","reason":"START was not pressed","time":"??:??:??"},)"
			   R"("end":{"ms":90500,"note":"","quality":"estimated","reason":"","time":"~00:01:30"}})";
		// In the raw string \t is a JSON escape, in the note above it a real tab; after parsing
		// both are the same character.
		QTest::newRow("mark has no end")
			<< marker(3, MarkerType::Mark, point(TimeQuality::Exact, 3600000, "%1 \t 🎬"))
			<< R"({"id":3,"label":"Mark 1","open":false,"type":"mark",)"
			   R"("start":{"ms":3600000,"note":"%1 \t 🎬","quality":"exact","reason":"","time":"01:00:00"}})";
	}

	void markersAsJson()
	{
		QFETCH(Marker, marker);
		QFETCH(QString, expected);
		// The label depends on the other markers of the session, so the marker is put into one of
		// its own, where it is number 1 of its type.
		Session session;
		session.markers.append(marker);
		const QJsonObject json = markerJson(marker, session.markerLabel(marker));
		// Objects are compared, not text, so key order does not matter, while a missing or an
		// extra key fails.
		QCOMPARE(json, QJsonDocument::fromJson(expected.toUtf8()).object());
	}

	void sessionAsJson()
	{
		Session session;
		session.kind = SessionKind::Stream;
		session.active = true;
		session.notesPath = QStringLiteral("/v/stream time notes.txt");
		// Added out of time order on purpose: in the order of adding, the labels would read Mark
		// 2, Clip 1, Mark 1.
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 9000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000), point(TimeQuality::Exact, 4000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000));

		const QJsonObject json = sessionJson(session);
		QCOMPARE(json.value("active").toBool(), true);
		QCOMPARE(json.value("kind").toString(), QStringLiteral("stream"));
		QCOMPARE(json.value("notesPath").toString(), session.notesPath);
		QStringList labels;
		for (const QJsonValue &m : json.value("markers").toArray())
			labels << m.toObject().value("label").toString();
		// Display order, each numbered among its type.
		QCOMPARE(labels, (QStringList{"Mark 1", "Clip 1", "Mark 2"}));
	}

	// Each step changes the session, then the tracker looks at it.
	void markerChanges()
	{
		Session session;
		MarkerChangeTracker tracker;
		// An empty session gives a new tracker nothing to tell.
		QCOMPARE(changesText(tracker.update(session)), QString());

		Marker &clip = add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000), TimePoint(), true);
		// The id is kept instead of relying on the reference, and the marker is looked up again by
		// it before it is changed.
		const qint32 clipId = clip.id;
		QCOMPARE(changesText(tracker.update(session)), QStringLiteral("added Clip 1"));
		// Each look becomes the base of the next one, so a second look without a change in between
		// tells nothing.
		QCOMPARE(changesText(tracker.update(session)), QString());

		Marker *open = session.findMarker(clipId);
		open->open = false;
		open->end = point(TimeQuality::Exact, 20000, "done");
		// The result is stored because the look uses up the change: another update() would come
		// back empty, and both the label and the end note are checked.
		const std::vector<MarkerChange> closed = tracker.update(session);
		QCOMPARE(changesText(closed), QStringLiteral("changed Clip 1"));
		QCOMPARE(closed.front().marker.value("end").toObject().value("note").toString(),
			 QStringLiteral("done"));

		// A clip placed before it takes its label: both are reported.
		add(session, MarkerType::Clip, point(TimeQuality::Estimated, 5000), point(TimeQuality::Exact, 8000));
		QCOMPARE(changesText(tracker.update(session)), QStringLiteral("added Clip 1, changed Clip 2"));

		// The removed one is told as it was last seen, before the others.
		session.markers.removeAt(1);
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 30000));
		// Index 1 is the order of adding, so the clip at 5000 ms went, shown until now as Clip 1.
		// The clip at 10000 ms moves up from Clip 2 to Clip 1, hence the same label twice in one
		// answer.
		QCOMPARE(changesText(tracker.update(session)),
			 QStringLiteral("removed Clip 1, changed Clip 1, added Mark 1"));

		// After a reset the tracker has no earlier look to compare with: every marker is told as
		// added and none as removed.
		tracker.reset();
		QCOMPARE(changesText(tracker.update(session)), QStringLiteral("added Clip 1, added Mark 1"));
	}

	// Random sessions changed step by step: whoever applies every change
	// told (removed: forget the id; added, changed: take the marker) holds
	// exactly the session's markers with their labels. Now and then a
	// marker with an id below the others arrives, as no panel makes one.
	// A second tracker follows the deltas of the changes and tells exactly
	// what the whole look tells; the display order kept with the deltas is
	// the session's, and when it says that no other marker moved, none did.
	void changesKeepAFollowerUpToDate()
	{
		// Seeds are fixed numbers, and the failure messages carry seed and step, so a failing case
		// can be found again.
		for (quint32 seed = 1; seed <= 200; ++seed) {
			RandomSession random(seed);
			Session session = random.make();
			MarkerChangeTracker tracker;
			MarkerChangeTracker following;
			DisplayOrder order;
			// Both trackers start knowing nothing: the first step tells every marker.
			order.rebuild(session);
			// Lives through all steps of a seed and is changed only by what the tracker tells, so
			// a change left out at one step still shows at the later ones.
			std::map<qint32, QJsonObject> follower;
			qint32 lowId = 0;
			for (int step = 0; step < 15; ++step) {
				const QString where = QStringLiteral("seed %1, step %2").arg(seed).arg(step);
				// Taken before the changes, to be compared with the order after them.
				const QList<QPair<qint32, int>> before = labels(order.labelled(session));
				MarkerDelta delta;
				// Counts down through 0, so a pick of 0 still makes one change. All changes of a
				// step gather in one delta.
				for (int change = random.pick(3); change >= 0; --change)
					random.changeOne(session, &lowId, &delta);
				// Has to come after the last change and before the labels are read. The delta goes
				// in by pointer, and its orderMoved is read only after this call.
				order.update(session, &delta);
				const QList<QPair<qint32, int>> after = labels(order.labelled(session));
				QVERIFY2(after == labels(session.labelledMarkers()), qPrintable(where));
				// Checked in one direction only: orderMoved may be set although nothing else
				// moved, but when it is not set, the other markers must have kept their places and
				// labels.
				if (!delta.orderMoved)
					QVERIFY2(othersStayed(before, after, delta), qPrintable(where));
				const std::vector<MarkerChange> told = tracker.update(session);
				// The follower has just the delta and the order to go by, yet must give the same
				// kinds, markers and sequence as the tracker that looks at the whole session.
				QVERIFY2(changesJson(following.update(session, order, delta)) == changesJson(told),
					 qPrintable(where + ": " + changesText(told)));
				QSet<qint32> toldIds;
				for (const MarkerChange &change : told) {
					const qint32 id = change.value.id;
					const QString what = QStringLiteral("seed %1, step %2, marker %3")
								     .arg(seed)
								     .arg(step)
								     .arg(id);
					// A marker that was both moved and edited within a step must still be told
					// once, in its final state.
					QVERIFY2(!toldIds.contains(id), qPrintable(what + ": told twice"));
					toldIds.insert(id);
					switch (change.kind) {
					case MarkerChange::Kind::Removed:
						// erase() returns how many entries went, so this one call forgets the id
						// and proves that it was known.
						QVERIFY2(follower.erase(id) == 1,
							 qPrintable(what + ": removed unknown"));
						break;
					case MarkerChange::Kind::Added:
						QVERIFY2(follower.count(id) == 0, qPrintable(what + ": added twice"));
						follower[id] = change.marker;
						break;
					case MarkerChange::Kind::Changed:
						QVERIFY2(follower.count(id) == 1,
							 qPrintable(what + ": changed unknown"));
						follower[id] = change.marker;
						break;
					}
				}
				// Built afresh from the session, labels included. A marker whose number shifted
				// without being told would differ here even if nothing else about it changed.
				std::map<qint32, QJsonObject> expected;
				for (const LabelledMarker &entry : session.labelledMarkers())
					expected[entry.marker->id] = markerJson(*entry.marker, entry.label());
				QVERIFY2(follower == expected,
					 qPrintable(QStringLiteral("seed %1, step %2").arg(seed).arg(step)));
			}
		}
	}

	void chapterNames_data()
	{
		QTest::addColumn<QString>("note");
		QTest::addColumn<QString>("expected");
		QTest::newRow("no note") << QString() << QStringLiteral("Mark 2");
		// A note of white space alone counts as none, so no colon is left hanging after the label.
		QTest::newRow("blank note") << QStringLiteral(" \t ") << QStringLiteral("Mark 2");
		QTest::newRow("note") << QStringLiteral("crowd goes wild") << QStringLiteral("Mark 2: crowd goes wild");
		// Line break and tab each become a space and the ends are trimmed, as a chapter name is
		// one line. The %1 must survive, so the note may not be used as a pattern for arg().
		QTest::newRow("one line, percent kept")
			<< QStringLiteral(" 50%1\ngoal\t🎬 ") << QStringLiteral("Mark 2: 50%1 goal 🎬");
	}

	void chapterNames()
	{
		QFETCH(QString, note);
		QFETCH(QString, expected);
		QCOMPARE(chapterName(QStringLiteral("Mark 2"), note), expected);
	}
};

// Runs on a QCoreApplication, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(RemoteTest)
#include "test-remote.moc"
