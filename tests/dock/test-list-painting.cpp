// What a change of the marker list paints, and that what is on the screen
// afterwards is the list as it looks painted whole: a new marker on top moves
// the rows on screen down and paints only its own row; other changes paint
// the list anew. The panel's lines of text lay nothing out when their text
// changes (in OBS a new layout of the panel lays out the whole main window).

#include "tests/dock/dock-fixture.hpp"
#include "tests/support/session-builder.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace tallyhook;

namespace {

// The region a widget was asked to paint.
struct PaintSpy : QObject {
	QRegion painted;
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::Paint)
			painted += static_cast<QPaintEvent *>(event)->region();
		return false;
	}
	// Until the window has settled after being shown (on a loaded machine
	// the platform may still expose it once more): three quiet waits.
	void waitUntilQuiet()
	{
		for (int quiet = 0, tries = 0; quiet < 3 && tries < 100; ++tries) {
			painted = QRegion();
			QTest::qWait(30);
			quiet = painted.isEmpty() ? quiet + 1 : 0;
		}
	}
};

struct LayoutRequests : QObject {
	int count = 0;
	bool eventFilter(QObject *, QEvent *event) override
	{
		count += event->type() == QEvent::LayoutRequest;
		return false;
	}
};

// What the window shows of a widget: the offscreen platform's backing store.
QImage onScreen(QWidget *widget)
{
	const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
	return QGuiApplication::primaryScreen()
		->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
		.toImage()
		.convertToFormat(QImage::Format_RGB32);
}

// The widget painted whole, anew.
QImage paintedWhole(QWidget *widget)
{
	return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Yami's rule for item views, and one that draws every other row differently.
const char *const yami = "QAbstractItemView { background-color: rgb(43,46,56); color: rgb(255,254,255); }";
const char *const striped = "QAbstractItemView { background-color: rgb(43,46,56); color: rgb(255,254,255); }"
			    "QAbstractItemView::item:alternate { background-color: rgb(70,52,62); }";

} // namespace

class ListPaintingTest : public QObject {
	Q_OBJECT

private slots:
	void changesPaintWhatChanged_data()
	{
		QTest::addColumn<QString>("styleSheet");
		QTest::addColumn<int>("change");
		QTest::addColumn<bool>("onlyTopRow");
		enum Change { NewOnTop, TwoNewOnTop, NewBelowTop, Edit, Removal };
		const QString sheets[] = {QString(), QString::fromLatin1(yami), QString::fromLatin1(striped)};
		const char *names[] = {"no style sheet", "Yami", "striped rows"};
		for (int i = 0; i < 3; ++i) {
			const QByteArray name = names[i];
			QTest::newRow(name + ", new marker on top") << sheets[i] << int(NewOnTop) << true;
			QTest::newRow(name + ", two new markers on top") << sheets[i] << int(TwoNewOnTop) << false;
			QTest::newRow(name + ", new marker below the top") << sheets[i] << int(NewBelowTop) << false;
			QTest::newRow(name + ", note edited") << sheets[i] << int(Edit) << false;
			QTest::newRow(name + ", marker deleted") << sheets[i] << int(Removal) << false;
		}
	}

	void changesPaintWhatChanged()
	{
		QFETCH(QString, styleSheet);
		QFETCH(int, change);
		QFETCH(bool, onlyTopRow);

		DockFixture f;
		f.startRecording();
		MarkerSession &s = f.session();
		for (int i = 1; i <= 40; ++i)
			s.answerMark(s.watch(), 1000 * i, QStringLiteral("note %1").arg(i));
		f.dock->setStyleSheet(styleSheet);
		f.dock->resize(420, 640); // room for the list beside the pictures below it
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		MarkerListView *list = f.list();
		QWidget *port = list->viewport();
		QTRY_COMPARE(onScreen(port), paintedWhole(port));
		const QImage before = onScreen(port);
		const int rowHeight = list->visualRect(f.cell(0)).height();
		QVERIFY(rowHeight > 0 && port->height() > 4 * rowHeight);

		PaintSpy spy;
		port->installEventFilter(&spy);
		spy.waitUntilQuiet();
		switch (change) {
		case 0:
			s.answerMark(s.watch(), 100000, QStringLiteral("newest"));
			break;
		case 1:
			s.answerMark(s.watch(), 100000, QStringLiteral("newer"));
			s.answerMark(s.watch(), 101000, QStringLiteral("newest"));
			break;
		case 2:
			addMark(s, 39500, QStringLiteral("between"));
			break;
		case 3: {
			Marker edited = *s.session().findMarker(f.cell(2).data(markerIdRole).toInt());
			edited.start.note = QStringLiteral("edited");
			s.replaceMarker(s.watch(), edited.id, edited.open, edited);
			break;
		}
		default:
			s.removeMarker(s.watch(), f.cell(1).data(markerIdRole).toInt());
			break;
		}
		QApplication::processEvents();
		QTRY_VERIFY(!spy.painted.isEmpty());
		port->removeEventFilter(&spy);

		// What the screen shows is the list painted whole.
		const QImage now = onScreen(port);
		QCOMPARE(now, paintedWhole(port));
		if (onlyTopRow) {
			QCOMPARE(spy.painted.boundingRect(), QRect(0, 0, port->width(), rowHeight));
			// Every row that was on screen moved down by one row, looking
			// as it did: stripes stay with their rows.
			const int kept = port->height() - rowHeight;
			QCOMPARE(now.copy(0, rowHeight, now.width(), kept), before.copy(0, 0, before.width(), kept));
		} else if (change == 3) {
			// The edited row (Qt 5 paints the whole list for a change of
			// more than one cell).
			QVERIFY(spy.painted.intersects(list->visualRect(f.cell(2))));
		} else {
			// The rows below the change moved.
			QVERIFY(spy.painted.boundingRect().height() > rowHeight);
		}
	}

	// Every other row is drawn in the alternate colour, counted from the
	// bottom row, by the theme's rule or by the palette, also after new
	// markers came in on top.
	void stripesCountFromTheBottom_data()
	{
		QTest::addColumn<QString>("styleSheet");
		QTest::newRow("palette") << QString();
		QTest::newRow("style sheet")
			<< QStringLiteral("QAbstractItemView { background-color: rgb(250,250,250); }"
					  "QAbstractItemView::item:alternate { background-color: rgb(200,100,50); }");
	}

	void stripesCountFromTheBottom()
	{
		QFETCH(QString, styleSheet);
		DockFixture f;
		f.startRecording();
		MarkerSession &s = f.session();
		for (int i = 1; i <= 4; ++i)
			s.answerMark(s.watch(), 1000 * i, QStringLiteral("n"));
		f.dock->setStyleSheet(styleSheet);
		MarkerListView *list = f.list();
		QPalette palette = list->palette();
		palette.setColor(QPalette::Base, QColor(250, 250, 250));
		palette.setColor(QPalette::AlternateBase, QColor(200, 100, 50));
		list->setPalette(palette);
		f.dock->resize(420, 640); // room for the list beside the pictures below it
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		for (int round = 0; round < 3; ++round) {
			QApplication::processEvents();
			QWidget *port = list->viewport();
			QTRY_COMPARE(onScreen(port), paintedWhole(port));
			const QImage shown = onScreen(port);
			const int rows = f.rowCount();
			QCOMPARE(rows, 4 + round);
			for (int row = 0; row < rows; ++row) {
				// The right end of the note's cell, where no text is.
				const QRect cell = list->visualRect(f.cell(row, 3));
				const QColor colour = shown.pixelColor(cell.right() - 2, cell.center().y());
				const bool alternate = (rows - 1 - row) % 2 == 1;
				QVERIFY2(colour == (alternate ? QColor(200, 100, 50) : QColor(250, 250, 250)),
					 qPrintable(QStringLiteral("row %1 of %2: %3")
							    .arg(row)
							    .arg(rows)
							    .arg(colour.name())));
			}
			s.answerMark(s.watch(), 100000 + round, QStringLiteral("newer"));
		}
	}

	// A new marker on top of a long list leaves the scroll bar's slider at
	// its place and smallest length: the bar is not painted again. In a
	// short list the slider gets shorter and is painted.
	void scrollBarPaintsWhenItLooksDifferent_data()
	{
		QTest::addColumn<int>("rows");
		QTest::addColumn<bool>("paints");
		QTest::newRow("short list") << 30 << true;
		QTest::newRow("long list") << 3000 << false;
	}

	void scrollBarPaintsWhenItLooksDifferent()
	{
		QFETCH(int, rows);
		QFETCH(bool, paints);
		DockFixture f;
		f.startRecording();
		MarkerSession &s = f.session();
		for (int i = 1; i <= rows; ++i)
			s.answerMark(s.watch(), 1000 * i, QString());
		f.dock->resize(420, 640); // room for the list beside the pictures below it
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QScrollBar *bar = f.list()->verticalScrollBar();
		QVERIFY(bar->isVisible());
		QTRY_COMPARE(onScreen(bar), paintedWhole(bar));
		PaintSpy spy;
		bar->installEventFilter(&spy);
		spy.waitUntilQuiet();
		for (int i = 1; i <= 3; ++i) {
			bar->installEventFilter(&spy);
			s.answerMark(s.watch(), 1000 * (rows + i), QString());
			QApplication::processEvents();
			QTest::qWait(30);
			// (Grabbing the bar paints it.)
			bar->removeEventFilter(&spy);
			QTRY_COMPARE(onScreen(bar), paintedWhole(bar));
		}
		QCOMPARE(!spy.painted.isEmpty(), paints);
	}

	// The status line's clock, the detail line and the message line change
	// their text without laying out the panel.
	void newTextsLayOutNothing()
	{
		DockFixture f;
		f.startRecording();
		f.dock->resize(420, 640); // room for the list beside the pictures below it
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		LayoutRequests requests;
		f.dock->installEventFilter(&requests);
		for (const char *name : {"status", "detail", "message"}) {
			QLabel *label = f.find<QLabel>(name);
			for (int i = 0; i < 3; ++i) {
				label->setText(QStringLiteral("REC  01:02:0%1").arg(i));
				QApplication::processEvents();
			}
			if (QByteArray(name) == "message") {
				label->clear();
				QApplication::processEvents();
			}
			QVERIFY2(requests.count == 0, name);
		}
	}
};

QTEST_MAIN(ListPaintingTest)
#include "test-list-painting.moc"
