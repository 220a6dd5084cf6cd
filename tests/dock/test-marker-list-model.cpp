// The list's rows after any change are those of the list shown anew, and the
// view hears of the rows that changed, not of the whole list.

#include "tests/support/marker-builders.hpp"
#include "dock/marker-list-model.hpp"
#include "tests/support/random-session.hpp"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace tallyhook;

namespace {

std::vector<LabelledMarker> listOf(const Session &session)
{
	std::vector<LabelledMarker> list = session.labelledMarkers();
	std::reverse(list.begin(), list.end());
	return list;
}

// Every cell as the view reads it.
QStringList everything(const QAbstractItemModel &model)
{
	QStringList cells;
	for (int row = 0; row < model.rowCount(); ++row) {
		cells << QString::number(model.index(row, 0).data(markerIdRole).toInt());
		for (int column = 0; column < model.columnCount(); ++column) {
			const QModelIndex index = model.index(row, column);
			const QVariant foreground = index.data(Qt::ForegroundRole);
			cells << index.data().toString() << index.data(Qt::ToolTipRole).toString()
			      << (foreground.isValid() ? foreground.value<QBrush>().color().name()
						       : QStringLiteral("-"));
		}
	}
	return cells;
}

// What the view is told, one line per signal.
QStringList heardFrom(MarkerListModel &model, const std::function<void()> &change)
{
	QStringList heard;
	const auto span = [](const char *what, int first, int last) {
		return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
	};
	const QMetaObject::Connection connections[] = {
		QObject::connect(
			&model, &QAbstractItemModel::rowsInserted,
			[&](const QModelIndex &, int first, int last) { heard << span("inserted", first, last); }),
		QObject::connect(
			&model, &QAbstractItemModel::rowsRemoved,
			[&](const QModelIndex &, int first, int last) { heard << span("removed", first, last); }),
		QObject::connect(&model, &QAbstractItemModel::dataChanged,
				 [&](const QModelIndex &from, const QModelIndex &to) {
					 heard << span("changed", from.row(), to.row());
				 }),
		QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { heard << QStringLiteral("reset"); }),
	};
	change();
	for (const QMetaObject::Connection &connection : connections)
		QObject::disconnect(connection);
	return heard;
}

// Mark 1 at 0:10, Clip 1 0:20-0:30, Mark 2 at 0:40, Mark 3 at 0:50, Clip 2 open
// since 1:00; the list shows them latest first.
Session fiveMarkers()
{
	Session session;
	session.markers << marker(1, MarkerType::Mark, point(TimeQuality::Exact, 10000, "a"))
			<< marker(2, MarkerType::Clip, point(TimeQuality::Exact, 20000, "b"),
				  point(TimeQuality::Exact, 30000))
			<< marker(3, MarkerType::Mark, point(TimeQuality::Exact, 40000, "c"))
			<< marker(4, MarkerType::Mark, point(TimeQuality::Exact, 50000, "d"))
			<< marker(5, MarkerType::Clip, point(TimeQuality::Exact, 60000, "e"), TimePoint(), true);
	session.nextId = 6;
	return session;
}

using Change = std::function<void(Session &)>;

} // namespace

Q_DECLARE_METATYPE(Change)

namespace {

// The columns of a table of changes, and the changes that every way of
// telling them tells as the rows of the one marker.
void changeColumnsAndCommonRows()
{
	QTest::addColumn<Change>("change");
	QTest::addColumn<QStringList>("heard");
	QTest::newRow("latest mark added") << Change([](Session &s) {
		s.markers << marker(6, MarkerType::Mark, point(TimeQuality::Exact, 70000, "f"));
	}) << QStringList{"inserted 0-0"};
	QTest::newRow("note edited") << Change([](Session &s) { s.findMarker(3)->start.note = "c2"; })
				     << QStringList{"changed 2-2"};
}

} // namespace

class MarkerListModelTest : public QObject {
	Q_OBJECT

private slots:
	void changeIsToldAsTheRowsItTouched_data()
	{
		changeColumnsAndCommonRows();
		// Mark 3 becomes Mark 2 above the gap.
		QTest::newRow("mark deleted") << Change([](Session &s) { s.markers.removeAt(2); })
					      << QStringList{"removed 2-2", "changed 1-1"};
		// Clip 1 moves above Mark 2: the two rows between the kept ones are replaced.
		QTest::newRow("time moved") << Change([](Session &s) { s.findMarker(2)->start.ms = 45000; })
					    << QStringList{"removed 2-3", "inserted 2-3"};
		// Every mark after it is numbered anew: Mark 3, Mark 2 and Mark 1 above.
		QTest::newRow("earliest mark added") << Change([](Session &s) {
			s.markers << marker(6, MarkerType::Mark, point(TimeQuality::Exact, 5000, "z"));
		}) << QStringList{"inserted 5-5", "changed 1-4"};
		QTest::newRow("clip closed") << Change([](Session &s) {
			Marker *clip = s.findMarker(5);
			clip->open = false;
			clip->end = point(TimeQuality::Exact, 65000);
		}) << QStringList{"changed 0-0"};
		// START again: the open clip is closed below the new one.
		QTest::newRow("start while a clip is open") << Change([](Session &s) {
			Marker *clip = s.findMarker(5);
			clip->open = false;
			clip->end = point(TimeQuality::Unknown, 0, QString(), "START was pressed again before END");
			s.markers << marker(6, MarkerType::Clip, point(TimeQuality::Exact, 70000), TimePoint(), true);
		}) << QStringList{"inserted 0-0", "changed 1-1"};
		QTest::newRow("nothing changed") << Change([](Session &) {}) << QStringList{};
		QTest::newRow("all gone")
			<< Change([](Session &s) { s.markers.clear(); }) << QStringList{"removed 0-4"};
	}

	void changeIsToldAsTheRowsItTouched()
	{
		QFETCH(Change, change);
		QFETCH(QStringList, heard);

		MarkerListModel model;
		QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
		Session session = fiveMarkers();
		model.show(listOf(session));
		change(session);
		QCOMPARE(heardFrom(model, [&] { model.show(listOf(session)); }), heard);

		MarkerListModel fresh;
		fresh.show(listOf(session));
		QCOMPARE(everything(model), everything(fresh));
	}

	// Random sessions changed step by step in the ways the panel changes
	// them: after each step the rows are those of a list shown anew, both
	// for a model shown the whole list and for one that follows the deltas
	// of the changes (now and then a marker with an id below the others
	// comes first in the session, which only a whole look places).
	void matchesAListShownAnew()
	{
		for (quint32 seed = 1; seed <= 300; ++seed) {
			RandomSession random(seed);
			Session session = random.make();
			MarkerListModel model;
			MarkerListModel following;
			QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
			QAbstractItemModelTester followingTester(
				&following, QAbstractItemModelTester::FailureReportingMode::QtTest);
			DisplayOrder order;
			order.rebuild(session);
			for (MarkerListModel *each : {&model, &following}) {
				each->setAttentionBrush(QBrush(Qt::red));
				each->show(listOf(session));
				everything(*each); // the texts are made and kept
			}
			qint32 lowId = 0;
			for (int step = 0; step < 12; ++step) {
				// One or two changes at a time, as a hotkey or a popup makes them.
				MarkerDelta delta;
				for (int change = random.pick(2); change >= 0; --change)
					random.changeOne(session, seed % 3 == 0 ? &lowId : nullptr, &delta);
				model.show(listOf(session));
				order.update(session, &delta);
				following.follow(session, order, delta);
				MarkerListModel fresh;
				fresh.setAttentionBrush(QBrush(Qt::red));
				fresh.show(listOf(session));
				const QString where = QStringLiteral("seed %1, step %2").arg(seed).arg(step);
				QVERIFY2(everything(model) == everything(fresh), qPrintable(where));
				QVERIFY2(everything(following) == everything(fresh), qPrintable(where + ", following"));
			}
		}
	}

	// A change that leaves the other markers where they were is told as
	// the rows of the markers it names.
	void followingTellsTheRowsOfTheChange_data()
	{
		changeColumnsAndCommonRows();
		QTest::newRow("latest mark deleted")
			<< Change([](Session &s) { s.markers.removeAt(3); }) << QStringList{"removed 1-1"};
		QTest::newRow("clip added between marks") << Change([](Session &s) {
			s.markers << marker(6, MarkerType::Clip, point(TimeQuality::Exact, 45000), TimePoint());
		}) // Clip 2 of 3: the open clip becomes Clip 3, so the whole list is looked at
							  << QStringList{"inserted 2-2", "changed 0-0"};
	}

	void followingTellsTheRowsOfTheChange()
	{
		QFETCH(Change, change);
		QFETCH(QStringList, heard);

		Session session = fiveMarkers();
		DisplayOrder order;
		order.rebuild(session);
		MarkerListModel model;
		model.show(listOf(session));
		std::map<qint32, Marker> was;
		for (const Marker &m : session.markers)
			was[m.id] = m;
		change(session);
		// The delta as the session notes it.
		MarkerDelta delta;
		for (const Marker &m : session.markers) {
			if (!was.count(m.id))
				delta.added.push_back(m.id);
			else if (was[m.id] != m)
				delta.changed.push_back(m.id);
			was.erase(m.id);
		}
		for (const auto &gone : was)
			delta.removed.push_back(gone.first);
		order.update(session, &delta);
		QCOMPARE(heardFrom(model, [&] { model.follow(session, order, delta); }), heard);

		MarkerListModel fresh;
		fresh.show(listOf(session));
		QCOMPARE(everything(model), everything(fresh));
	}

	// A new theme recolours the rows that ask for attention, and only those.
	void attentionBrushRecolours()
	{
		MarkerListModel model;
		Session session;
		session.markers << marker(1, MarkerType::Mark, point(TimeQuality::Estimated, 1000, "late"))
				<< marker(2, MarkerType::Mark, point(TimeQuality::Exact, 2000, "fine"));
		model.setAttentionBrush(QBrush(Qt::red));
		model.show(listOf(session));
		QCOMPARE(model.index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
		model.setAttentionBrush(QBrush(Qt::darkYellow));
		QCOMPARE(model.index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkYellow));
		QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());
	}
};

QTEST_MAIN(MarkerListModelTest)
#include "test-marker-list-model.moc"
