// How the panel looks and is used from the keyboard, whatever the theme:
// readable attention colours, columns that fit every row, tooltips, the
// message line and the location line, and the list's keys and tab order.

#include "dock/attention-colour.hpp"
#include "tests/dock/dock-fixture.hpp"
#include "dock/marker-list-delegate.hpp"
#include "tests/support/marker-builders.hpp"
#include "tests/support/session-builder.hpp"
#include "tests/support/modal-answer.hpp"
#include "dock/path-text.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <QPushButton>

#include <memory>

using namespace tallyhook;

namespace {

// Width the list's own delegate asks for to show a cell uncut.
QSize neededSize(const MarkerListView *tree, const QModelIndex &index)
{
	QStyleOptionViewItem option;
	option.initFrom(tree);
	option.font = tree->font();
	option.fontMetrics = QFontMetrics(option.font);
	return tree->itemDelegate()->sizeHint(option, index);
}

int neededWidth(const MarkerListView *tree, const QModelIndex &index)
{
	return neededSize(tree, index).width();
}

void showSized(QWidget &widget, int width, int height)
{
	widget.resize(width, height);
	widget.show();
	QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

// Counts the layout requests a widget is sent.
struct LayoutRequests : QObject {
	int count = 0;
	bool eventFilter(QObject *, QEvent *event) override
	{
		count += event->type() == QEvent::LayoutRequest;
		return false;
	}
};

} // namespace

class PanelLooksTest : public QObject {
	Q_OBJECT

private slots:
	// The list's background in each theme that OBS 29 ships. Every theme's
	// item views paint palette(base); their "QWidget { alternate-background-color:
	// palette(base) }" makes the alternate rows the same. System has no .qss and
	// uses Qt's own palette.
	void attentionContrast_data()
	{
		QTest::addColumn<QColor>("base");
		QTest::addColumn<QColor>("alternateBase");
		// From /usr/share/obs/obs-studio/themes/<name>.qss, OBSTheme { base: ... }
		QTest::newRow("Acri.qss") << QColor(24, 24, 25) << QColor(24, 24, 25);
		QTest::newRow("Dark.qss") << QColor(31, 30, 31) << QColor(31, 30, 31);
		QTest::newRow("Grey.qss") << QColor(47, 47, 47) << QColor(47, 47, 47);
		QTest::newRow("Light.qss") << QColor(229, 229, 229) << QColor(229, 229, 229);
		QTest::newRow("Rachni.qss") << QColor(35, 38, 41) << QColor(35, 38, 41);
		QTest::newRow("Yami.qss") << QColor(43, 46, 56) << QColor(43, 46, 56);
		// The themes' own alternateBase (11,10,11), should a rule ever use it.
		QTest::newRow("Dark.qss alternateBase") << QColor(31, 30, 31) << QColor(11, 10, 11);
		const std::unique_ptr<QStyle> fusionStyle(QStyleFactory::create(QStringLiteral("Fusion")));
		const QPalette fusion = fusionStyle->standardPalette();
		QTest::newRow("System (Qt's Fusion palette)")
			<< fusion.color(QPalette::Base) << fusion.color(QPalette::AlternateBase);
		QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::white);
		QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::black);
	}
	void attentionContrast()
	{
		QFETCH(QColor, base);
		QFETCH(QColor, alternateBase);
		const QColor text = attentionColour(base, alternateBase);
		QVERIFY2(contrastRatio(text, base) >= 4.5, qPrintable(QString::number(contrastRatio(text, base))));
		QVERIFY2(contrastRatio(text, alternateBase) >= 4.5,
			 qPrintable(QString::number(contrastRatio(text, alternateBase))));
	}

	void contrastRatioKnownValues()
	{
		QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white) * 10), 210);
		QCOMPARE(qRound(contrastRatio(Qt::white, Qt::white) * 10), 10);
		// The orange of earlier versions on OBS's Light theme: hard to read.
		QVERIFY(contrastRatio(QColor(230, 160, 40), QColor(229, 229, 229)) < 2.5);
	}

	// The rows follow the list's palette, also when the theme changes under them.
	void rowsTakeTheThemesShade()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		addMarker(s, marker(0, MarkerType::Mark, point(TimeQuality::Estimated, 1000)));

		QPalette light = f.list()->palette();
		light.setColor(QPalette::Base, QColor(229, 229, 229));
		light.setColor(QPalette::AlternateBase, QColor(229, 229, 229));
		f.list()->setPalette(light);
		const QColor onLight = f.cell(0, 0).data(Qt::ForegroundRole).value<QBrush>().color();
		QVERIFY(contrastRatio(onLight, QColor(229, 229, 229)) >= 4.5);

		QPalette dark = light;
		dark.setColor(QPalette::Base, QColor(31, 30, 31));
		dark.setColor(QPalette::AlternateBase, QColor(31, 30, 31));
		f.list()->setPalette(dark);
		const QColor onDark = f.cell(0, 0).data(Qt::ForegroundRole).value<QBrush>().color();
		QVERIFY(onDark != onLight);
		QVERIFY(contrastRatio(onDark, QColor(31, 30, 31)) >= 4.5);
		// Only the attention columns are coloured: the end of a mark is not.
		QCOMPARE(f.cell(0, 2).data(Qt::ForegroundRole).value<QBrush>().style(), Qt::NoBrush);
	}

	// Every row fits its Entry, Start and End cells, also the rows that are
	// scrolled out of view when the columns are sized.
	void columnsFitRowsOutOfView()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		// The oldest marker is the widest label (with the attention mark) and the bottom row.
		f.startRecording();
		addMarker(s, marker(0, MarkerType::Mark, point(TimeQuality::Estimated, 1000)));
		for (int i = 2; i <= 12; ++i)
			addMarker(s, marker(0, MarkerType::Mark, point(TimeQuality::Exact, i * 60000, "fine")));
		addMarker(s, marker(0, MarkerType::Clip, point(TimeQuality::Exact, 3600000 * 101, "long"), TimePoint(),
				    true));
		showSized(d, 420, 260);
		d.rebuildList();
		QApplication::processEvents();
		MarkerListView *tree = f.list();
		QVERIFY2(tree->visualRect(f.cell(f.rowCount() - 1)).top() > tree->viewport()->height(),
			 "the test needs the widest row out of view");

		for (int row = 0; row < f.rowCount(); ++row) {
			// Rows are as tall as their cells need (the rows' height is
			// worked out once, not measured row by row).
			for (int column = 0; column < 4; ++column) {
				const QModelIndex index = tree->model()->index(row, column);
				QVERIFY2(neededSize(tree, index).height() <= tree->visualRect(index).height(),
					 qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
			}
			for (int column = 0; column < 3; ++column) {
				const QModelIndex index = tree->model()->index(row, column);
				QVERIFY2(neededWidth(tree, index) <= tree->header()->sectionSize(column),
					 qPrintable(QStringLiteral("row %1 \"%2\" needs %3, column has %4")
							    .arg(row)
							    .arg(index.data().toString())
							    .arg(neededWidth(tree, index))
							    .arg(tree->header()->sectionSize(column))));
			}
		}
		QVERIFY(tree->header()->sectionSize(0) >= tree->header()->sectionSizeHint(0));
	}

	// Markers that come in one by one (each change only adds) are fitted
	// too: the label that gets another digit, the clock past 100 hours, and
	// the open clip the status line names.
	void columnsAndStatusFollowAddedMarkers()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		showSized(*f.dock, 420, 400);
		MarkerListView *tree = f.list();
		f.setSeconds(99 * 3600 + 3590);
		pressStart(s);
		for (int i = 1; i <= 11; ++i) {
			f.setSeconds(99 * 3600 + 3590 + i * 2);
			pressMark(s);
			QApplication::processEvents();
			for (int column = 0; column < 2; ++column) {
				const QModelIndex index = f.cell(0, column);
				QVERIFY2(neededWidth(tree, index) <= tree->header()->sectionSize(column),
					 qPrintable(index.data().toString()));
			}
			QCOMPARE(f.find<QLabel>("detail")->text(), QString("Clip 1 open since 99:59:50"));
		}
		QVERIFY(f.text(0, 0).endsWith(QStringLiteral("Mark 11")));
		QVERIFY(f.text(0, 1).startsWith(QStringLiteral("100:")));
		pressEnd(s);
		QCOMPARE(f.find<QLabel>("detail")->text(), QString("No clip open"));
	}

	// The list draws its cells itself, keeping their texts laid out between
	// changes; what it draws is exactly what the style would: texts cut
	// short, attention colours, the selected and focused row, a note with a
	// line break.
	void cellsLookAsTheStyleDrawsThem_data()
	{
		QTest::addColumn<int>("width");
		QTest::addColumn<bool>("selected");
		QTest::addColumn<bool>("dark");
		// Set in turn, the list drawn with each; the last one is compared.
		QTest::addColumn<QStringList>("styleSheets");
		// OBS's themes are style sheets; this is Yami's rule for item views.
		const QString yami = QStringLiteral("QAbstractItemView { background-color: rgb(43,46,56); "
						    "color: rgb(255,254,255); border: none; }");
		// A theme that draws behind every cell, differently on alternate rows.
		const QString itemBackgrounds =
			yami + QStringLiteral(" QAbstractItemView::item { background-color: rgb(60,60,72); "
					      "border-bottom: 1px solid rgb(90,90,100); } "
					      "QAbstractItemView::item:alternate { background-color: rgb(52,52,62); }");
		const QStringList none{QString()};
		QTest::newRow("wide") << 480 << false << false << none;
		QTest::newRow("narrow, notes cut short") << 260 << false << false << none;
		QTest::newRow("selected row with focus") << 480 << true << false << none;
		QTest::newRow("dark theme") << 480 << false << true << none;
		QTest::newRow("dark theme, selected row") << 480 << true << true << none;
		QTest::newRow("style sheet") << 480 << false << false << QStringList{yami};
		QTest::newRow("style sheet, narrow") << 260 << false << false << QStringList{yami};
		QTest::newRow("style sheet with item backgrounds")
			<< 480 << false << false << QStringList{itemBackgrounds};
		QTest::newRow("item backgrounds, selected row") << 480 << true << false << QStringList{itemBackgrounds};
		QTest::newRow("theme changed while shown")
			<< 480 << false << false << QStringList{QString(), itemBackgrounds};
		QTest::newRow("item backgrounds added while shown")
			<< 480 << false << false << QStringList{yami, itemBackgrounds};
		QTest::newRow("theme taken away while shown")
			<< 480 << false << false << QStringList{itemBackgrounds, QString()};
		QFile theme(QStringLiteral("/usr/share/obs/obs-studio/themes/Yami.qss"));
		if (theme.open(QIODevice::ReadOnly))
			QTest::newRow("OBS's Yami theme")
				<< 480 << true << false << QStringList{QString::fromUtf8(theme.readAll())};
	}

	void cellsLookAsTheStyleDrawsThem()
	{
		QFETCH(int, width);
		QFETCH(bool, selected);
		QFETCH(bool, dark);
		QFETCH(QStringList, styleSheets);

		DockFixture f;
		f.startRecording();
		MarkerSession &s = f.session();
		addMarker(s, marker(0, MarkerType::Mark, point(TimeQuality::Estimated, 61000, "a")));
		addMarker(s, marker(0, MarkerType::Clip,
				    point(TimeQuality::Exact, 120000, "a long note about the boss fight"),
				    point(TimeQuality::Unknown, 0, QString(), "End was not pressed")));
		addMarker(s, marker(0, MarkerType::Mark, point(TimeQuality::Exact, 180000, "two\nlines")));
		addMarker(s, marker(0, MarkerType::Clip, point(TimeQuality::Exact, 240000, "last"), TimePoint(), true));
		f.dock->setStyleSheet(styleSheets.first());
		showSized(*f.dock, width, 400);
		MarkerListView *list = f.list();
		if (dark) {
			// Yami's list colours
			QPalette palette = list->palette();
			palette.setColor(QPalette::Base, QColor(31, 30, 31));
			palette.setColor(QPalette::AlternateBase, QColor(31, 30, 31));
			palette.setColor(QPalette::Text, QColor(254, 254, 254));
			list->setPalette(palette);
		}
		if (selected) {
			f.dock->activateWindow();
			QVERIFY(QTest::qWaitForWindowActive(f.dock.get()));
			list->setFocus();
			f.selectRow(1);
		}
		QApplication::processEvents();
		for (const QString &sheet : styleSheets.mid(1)) {
			list->viewport()->grab();
			f.dock->setStyleSheet(sheet);
			QApplication::processEvents();
		}
		// Without the stripes, which a plain delegate does not draw
		// (stripesCountFromTheBottom).
		auto *own = qobject_cast<MarkerListDelegate *>(list->itemDelegate());
		QVERIFY(own);
		own->setStripes(false);
		QStyledItemDelegate styles;
		list->setItemDelegate(&styles);
		const QImage theStyles = list->viewport()->grab().toImage();
		list->setItemDelegate(own);
		const QImage ours = list->viewport()->grab().toImage();
		QVERIFY(ours == theStyles);
	}

	// In a 300 pixel dock the list needs no sideways scrolling: the note is
	// cut short with an ellipsis, and the tooltip has it whole.
	void narrowDockElidesTheNote()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		const QString note =
			QStringLiteral("A long note that cannot fit into a narrow dock beside the preview");
		addMarker(s, marker(0, MarkerType::Clip, point(TimeQuality::Exact, 60000, note),
				    point(TimeQuality::Exact, 90000)));
		showSized(d, 300, 500);
		d.rebuildList();
		QApplication::processEvents();
		MarkerListView *tree = f.list();
		QTRY_VERIFY(tree->header()->length() <= tree->viewport()->width());
		QVERIFY(!tree->horizontalScrollBar()->isVisible());
		QCOMPARE(tree->textElideMode(), Qt::ElideRight);
		const QRect noteCell = tree->visualRect(tree->model()->index(0, 3));
		QVERIFY(noteCell.right() <= tree->viewport()->width());
		QVERIFY(QFontMetrics(tree->font()).horizontalAdvance(note) > noteCell.width());
		QVERIFY(f.cell(0, 3).data(Qt::ToolTipRole).toString().contains(note));
	}

	// The message line has a place of its own, one line high while it is
	// empty: a message coming and going leaves the list where it is and
	// lays out nothing (in OBS a new layout of the panel lays out the whole
	// main window, and a mark a minute apart always comes to an empty line).
	void messageLineKeepsItsPlace()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		showSized(d, 320, 500);
		QApplication::processEvents();
		QLabel *message = f.find<QLabel>("message");
		QVERIFY(message->isVisible());
		QCOMPARE(message->text(), QString());
		QVERIFY(message->height() >= message->fontMetrics().height());
		const int listHeight = f.list()->height();

		LayoutRequests requests;
		d.installEventFilter(&requests);
		d.showMessage(QStringLiteral("Notes file moved to /x"));
		QApplication::processEvents();
		QCOMPARE(f.list()->height(), listHeight);

		f.find<QTimer>("messageTimer")->setInterval(1);
		f.find<QTimer>("messageTimer")->start();
		QTRY_COMPARE(message->text(), QString());
		QApplication::processEvents();
		QVERIFY(message->isVisible());
		QCOMPARE(f.list()->height(), listHeight);
		QCOMPARE(requests.count, 0);
	}

	// A new message of the same height leaves the panel's layout alone (in
	// OBS a new layout of the panel lays out the whole main window); one
	// that needs more lines gets them, also after the panel narrows.
	void messageLineLaysOutThePanelOnlyForANewHeight()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		QLabel *message = f.find<QLabel>("message");
		const auto fits = [message] {
			return message->height() == message->heightForWidth(message->width());
		};
		// Narrow first (as narrow as the panel goes), so that the panel's
		// layout has learnt the line's height at that width.
		showSized(d, 200, 500);
		d.showMessage(QStringLiteral("Mark 1 at 00:00:01"));
		QTRY_VERIFY(message->isVisible());
		QApplication::processEvents();
		const int oneLine = message->height();
		const int narrowWidth = message->width();
		d.resize(narrowWidth + 200, 500);
		QApplication::processEvents();
		QCOMPARE(message->height(), oneLine);
		const int wideWidth = message->width();
		const int listHeight = f.list()->height();

		LayoutRequests requests;
		d.installEventFilter(&requests);
		d.showMessage(QStringLiteral("Mark 22 at 00:00:02"));
		QApplication::processEvents();
		QCOMPARE(message->text(), QStringLiteral("Mark 22 at 00:00:02"));
		QCOMPARE(requests.count, 0);
		QCOMPARE(message->height(), oneLine);

		// One line at this width, two or more in the narrow panel.
		const QFontMetrics metrics(message->font());
		QString longer = QStringLiteral("Notes file moved to");
		while (metrics.horizontalAdvance(longer) <= narrowWidth)
			longer += QStringLiteral(" x");
		QVERIFY(metrics.horizontalAdvance(longer) < wideWidth);
		d.showMessage(longer);
		QApplication::processEvents();
		QCOMPARE(requests.count, 0);
		QVERIFY(fits());
		d.resize(200, 500);
		QTRY_VERIFY(message->height() > oneLine);
		QVERIFY(fits());

		d.showMessage(longer + QStringLiteral(" and once more to a folder with a long name"));
		QTRY_VERIFY(requests.count > 0);
		QTRY_VERIFY(fits());
		QTRY_VERIFY(f.list()->height() < listHeight);
	}

	void locationBreaksOnlyAtSeparators_data()
	{
		QTest::addColumn<QString>("path");
		QTest::newRow("blanks in names") << QStringLiteral("/home/me/My Videos/2026-12-16 20-30-00.txt");
		QTest::newRow("windows") << QStringLiteral("C:\\Users\\me\\My Videos\\a b.txt");
		QTest::newRow("plain") << QStringLiteral("/tmp/x.txt");
	}
	void locationBreaksOnlyAtSeparators()
	{
		QFETCH(QString, path);
		const QString shown = breakablePath(path);
		QCOMPARE(unbrokenPath(shown), path);
		QVERIFY(!shown.contains(QLatin1Char(' ')));
		// A break is allowed right after each separator and nowhere else.
		QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
		for (int at = lines.toNextBoundary(); at > 0 && at < shown.size(); at = lines.toNextBoundary()) {
			const QChar before = shown.at(at - 1);
			QVERIFY2(before == QChar(0x200B) && (shown.at(at - 2) == QLatin1Char('/') ||
							     shown.at(at - 2) == QLatin1Char('\\')),
				 qPrintable(QStringLiteral("break at %1 of %2").arg(at).arg(unbrokenPath(shown))));
		}
	}

	void locationLineShowsPathAndTooltip()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		s.useFolder(f.path(QStringLiteral("My Notes")));
		const QString native = QDir::toNativeSeparators(s.settings().customFolder());
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 QStringLiteral("Notes are saved in: %1").arg(native));
		QCOMPARE(f.find<QLabel>("location")->toolTip(), native);

		s.useRecordingFolder();
		QCOMPARE(f.find<QLabel>("location")->toolTip(), QString());
	}

	// Enter and a double click edit the current row; Delete asks as the
	// Delete button does, and keeps the marker on No.
	void listKeys_data()
	{
		QTest::addColumn<int>("key");
		QTest::addColumn<QString>("modal");
		QTest::addColumn<QString>("title");
		QTest::newRow("Enter") << int(Qt::Key_Return) << "EditDialog"
				       << "Edit Mark 2";
		QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "EditDialog"
					      << "Edit Mark 2";
		QTest::newRow("Delete") << int(Qt::Key_Delete) << "QMessageBox"
					<< "Delete";
	}
	void listKeys()
	{
		QFETCH(int, key);
		QFETCH(QString, modal);
		QFETCH(QString, title);

		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, QStringLiteral("a"));
		addMark(s, 2000, QStringLiteral("b"));
		showSized(d, 400, 500);
		f.list()->setFocus();
		f.selectRow(0); // Mark 2

		ModalAnswer answers;
		answers.then(modal.toLatin1(), [](QWidget *w) {
			QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
			return true;
		});
		QTest::keyClick(f.list(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
		QVERIFY(answers.allAnswered());
		QVERIFY(answers.unexpected().isEmpty());
		QCOMPARE(answers.seen().first().title, title);
		if (modal == QLatin1String("QMessageBox"))
			QCOMPARE(answers.seen().first().text, QStringLiteral("Delete Mark 2? This cannot be undone."));
		QCOMPARE(s.session().markers.size(), 2);
	}

	// The arrow keys, Page Up/Down, Home and End move from row to row, as in
	// a tree; Left, Right and Tab do not move within the row.
	void listKeysMoveByRows_data()
	{
		QTest::addColumn<int>("from");
		QTest::addColumn<int>("key");
		QTest::addColumn<int>("to");
		QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 2;
		QTest::newRow("Up") << 1 << int(Qt::Key_Up) << 0;
		QTest::newRow("Home") << 3 << int(Qt::Key_Home) << 0;
		QTest::newRow("End") << 1 << int(Qt::Key_End) << 4;
		QTest::newRow("Page Down") << 0 << int(Qt::Key_PageDown) << 4;
		QTest::newRow("Left") << 2 << int(Qt::Key_Left) << 2;
		QTest::newRow("Right") << 2 << int(Qt::Key_Right) << 2;
	}
	void listKeysMoveByRows()
	{
		QFETCH(int, from);
		QFETCH(int, key);
		QFETCH(int, to);
		DockFixture f;
		f.startRecording();
		for (int i = 1; i <= 5; ++i)
			addMark(f.session(), 1000 * i, QStringLiteral("n"));
		showSized(*f.dock, 400, 620); // room for the list beside the pictures below it
		f.list()->setFocus();
		f.list()->setCurrentIndex(f.cell(from, 1));
		QTest::keyClick(f.list(), Qt::Key(key));
		QCOMPARE(f.list()->currentIndex().row(), to);
		QCOMPARE(f.list()->currentIndex().column(), 1);
		QCOMPARE(f.list()->selectionModel()->selectedRows().size(), 1);
		QCOMPARE(f.list()->selectionModel()->selectedRows().first().row(), to);
	}

	void deleteKeyDeletesOnYes()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, QStringLiteral("a"));
		showSized(d, 400, 500);
		f.selectRow(0);
		ModalAnswer answers;
		answers.then("QMessageBox", ModalAnswer::click(QDialogButtonBox::Yes));
		QTest::keyClick(f.list(), Qt::Key_Delete);
		QVERIFY(answers.allAnswered());
		QVERIFY(s.session().markers.isEmpty());
		QCOMPARE(f.rowCount(), 0);

		// With no row, the keys do nothing and ask nothing.
		ModalAnswer none(300);
		QTest::keyClick(f.list(), Qt::Key_Delete);
		QTest::keyClick(f.list(), Qt::Key_Return);
		QVERIFY(none.unexpected().isEmpty());
	}

	void doubleClickEdits()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, QStringLiteral("a"));
		showSized(d, 400, 500);
		QApplication::processEvents();
		const QRect cell = f.list()->visualRect(f.cell(0));
		ModalAnswer answers;
		answers.then("EditDialog", [](QWidget *w) {
			QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
			return true;
		});
		QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, cell.center());
		QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, cell.center());
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().size(), 1);
		QCOMPARE(answers.seen().first().title, QStringLiteral("Edit Mark 1"));
	}

	// Tab goes through the panel as it is laid out, top to bottom, left to right.
	void tabOrderFollowsTheLayout()
	{
		DockFixture f;
		const QList<QWidget *> expected{f.find<QPushButton>("start"),
						f.find<QPushButton>("end"),
						f.find<QPushButton>("mark"),
						f.find<QCheckBox>("timeOnSave"),
						f.find<QPushButton>("quickNotesButton"),
						f.list(),
						f.find<QPushButton>("edit"),
						f.find<QPushButton>("delete"),
						f.find<QPushButton>("sessionNotes"),
						f.find<QPushButton>("openFile"),
						f.find<QPushButton>("openFolder"),
						f.find<QPushButton>("saveLocation")};
		QList<QWidget *> chain{f.find<QPushButton>("start")};
		for (QWidget *w = f.find<QPushButton>("start")->nextInFocusChain();
		     w != f.find<QPushButton>("start") && chain.size() < 60; w = w->nextInFocusChain()) {
			if (expected.contains(w))
				chain << w;
		}
		QCOMPARE(chain, expected);
		for (QWidget *w : expected)
			QVERIFY2(w->focusPolicy() & Qt::TabFocus, w->metaObject()->className());
	}

	// The four buttons below the list look alike in every theme OBS ships:
	// the two that open a menu are filled as the other two are.
	void bottomButtonsLookAlike_data()
	{
		QTest::addColumn<QString>("theme");
		const QDir themes(QStringLiteral("/usr/share/obs/obs-studio/themes"));
		const QStringList names = themes.entryList({QStringLiteral("*.qss")}, QDir::Files);
		if (names.isEmpty())
			QSKIP("OBS's themes are not installed");
		for (const QString &name : names) {
			QFile file(themes.filePath(name));
			QVERIFY(file.open(QIODevice::ReadOnly));
			// As OBS loads a theme: its images relative to its folder.
			QTest::newRow(qPrintable(name))
				<< QString::fromUtf8(file.readAll())
					   .replace(QStringLiteral("url(./"), "url(" + themes.path() + "/");
		}
	}
	void bottomButtonsLookAlike()
	{
		QFETCH(QString, theme);
		DockFixture f;
		f.startRecording();
		addMark(f.session(), 1000, "a");
		f.dock->setStyleSheet(theme);
		showSized(*f.dock, 480, 520);
		QApplication::processEvents();
		QColor first;
		for (const char *name : {"openFile", "openFolder", "export", "saveLocation"}) {
			QAbstractButton *button = f.find<QAbstractButton>(name);
			QVERIFY(button->isEnabled() || QByteArray(name) == "openFile");
			const QImage picture = button->grab().toImage();
			// Just inside the border, halfway down: the button's own fill.
			const QColor fill = picture.pixelColor(4, picture.height() / 2);
			if (!first.isValid())
				first = fill;
			QVERIFY2(fill == first,
				 qPrintable(QStringLiteral("%1: %2 against %3")
						    .arg(QLatin1String(name), fill.name(), first.name())));
		}
	}

	void everyButtonHasAName()
	{
		DockFixture f;
		const QList<QAbstractButton *> buttons = f.dock->findChildren<QAbstractButton *>();
		QVERIFY(buttons.size() >= 10);
		for (QAbstractButton *button : buttons) {
			// The list's table has a corner button, between headers of
			// rows and columns; it has no row header, so the button is
			// never shown nor used.
			if (button->inherits("QTableCornerButton")) {
				QVERIFY(!button->isVisibleTo(f.dock.get()) && !button->isEnabled());
				continue;
			}
			QAccessibleInterface *access = QAccessible::queryAccessibleInterface(button);
			QVERIFY(access);
			QVERIFY2(!access->text(QAccessible::Name).trimmed().isEmpty(),
				 button->metaObject()->className());
		}
	}
};

QTEST_MAIN(PanelLooksTest)
#include "test-panel-looks.moc"
