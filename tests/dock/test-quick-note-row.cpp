// The quick notes' row of buttons in the panel: hidden without notes, wrapped
// to the panel's width, one click one marker.

#include "tests/dock/dock-fixture.hpp"
#include "tests/support/modal-answer.hpp"

#include <QHelpEvent>
#include <QPushButton>

using namespace tallyhook;

class QuickNoteRowTest : public QObject {
	Q_OBJECT

	static QList<QPushButton *> buttons(const DockFixture &f)
	{
		return f.find<QWidget>("quickNotes")->findChildren<QPushButton *>("quickNote");
	}

private slots:
	void hiddenWithoutNotes()
	{
		DockFixture f;
		f.dock->show();
		QWidget *row = f.find<QWidget>("quickNotes");
		QVERIFY(!row->isVisible());
		f.session().addQuickNote({"Goal", QuickNoteKind::Mark});
		QVERIFY(row->isVisible());
		QCOMPARE(buttons(f).size(), 1);
		f.session().removeQuickNote(0);
		QVERIFY(!row->isVisible());
		QVERIFY(buttons(f).isEmpty());
	}

	// Twenty notes, some long, in the narrowest panel: every button whole and
	// inside the panel, in the notes' order, line after line, none on another.
	void wrapsAtTheNarrowestWidth()
	{
		DockFixture f;
		for (int i = 0; i < QuickNotes::maxCount; ++i)
			f.session().addQuickNote(
				{i % 4 == 3 ? QStringLiteral("A rather long note number %1, cut short").arg(i)
					    : QStringLiteral("Note %1").arg(i),
				 QuickNoteKind::Mark});
		const int narrowest = f.dock->minimumSizeHint().width();
		f.dock->resize(narrowest, 900);
		f.dock->show();
		QCoreApplication::processEvents();
		QCOMPARE(f.dock->minimumSizeHint().width(), narrowest); // the notes ask for no width
		const QList<QPushButton *> shown = buttons(f);
		QCOMPARE(shown.size(), QuickNotes::maxCount);
		QRect previous;
		for (QPushButton *button : shown) {
			const QRect place(button->mapTo(f.dock.get(), QPoint(0, 0)), button->size());
			QVERIFY2(f.dock->rect().contains(place), qPrintable(button->text()));
			QVERIFY(button->width() >= button->minimumSizeHint().width());
			QVERIFY(!place.intersects(previous));
			QVERIFY(place.top() > previous.top() || place.left() > previous.left());
			previous = place;
		}
		QVERIFY(shown.last()->y() > shown.first()->y()); // wrapped
		// The long ones are cut on the button; the tooltip has them whole.
		QCOMPARE(shown.at(3)->text(), QString::fromUtf8("A rather long note numb…"));
		QVERIFY(shown.at(3)->toolTip().contains("A rather long note number 3, cut short"));
		QVERIFY(shown.at(3)->toolTip().contains("no key"));
		// Keys bound meanwhile (in OBS's settings) show when the tooltip does.
		f.session().setQuickNoteKeys(
			[](const QString &note) { return note == "Note 0" ? QString("F5") : QString(); });
		QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), shown.first()->mapToGlobal(QPoint(2, 2)));
		QCoreApplication::sendEvent(shown.first(), &tip);
		QCOMPARE(shown.first()->toolTip(), QString("MARK now with the note \u201cNote 0\u201d. Key: F5"));
		// Nothing below the row is pushed under it.
		QVERIFY(f.find<QWidget>("timeOnSave")->mapTo(f.dock.get(), QPoint(0, 0)).y() >=
			shown.last()->mapTo(f.dock.get(), QPoint(0, shown.last()->height())).y());
	}

	// Seven notes in two lines at a usual width: however low the panel, the
	// row keeps the height of its lines and nothing below lies under them
	// (a short dock squeezed the row to one line, its second line hidden
	// under the check boxes).
	void staysWholeInAShortPanel_data()
	{
		QTest::addColumn<int>("height");
		QTest::newRow("tall") << 900;
		QTest::newRow("OBS 29's default dock") << 520;
		QTest::newRow("its smallest") << 0;
	}
	void staysWholeInAShortPanel()
	{
		QFETCH(int, height);
		DockFixture f;
		for (const char *note : {"Goal", "Miss", "Save", "Yellow card", "Funny", "Boss down", "Penalty"})
			f.session().addQuickNote({note, QuickNoteKind::Mark});
		f.dock->resize(476, height ? height : 1);
		f.dock->show();
		QCoreApplication::processEvents();
		QCoreApplication::processEvents();
		if (!height)
			QCOMPARE(f.dock->height(), f.dock->minimumSizeHint().height());
		const QList<QPushButton *> shown = buttons(f);
		QVERIFY(shown.last()->y() > shown.first()->y()); // two lines
		QWidget *row = f.find<QWidget>("quickNotes");
		for (QPushButton *button : shown)
			QVERIFY2(row->rect().contains(button->geometry()), qPrintable(button->text()));
		QVERIFY(f.find<QWidget>("timeOnSave")->mapTo(f.dock.get(), QPoint(0, 0)).y() >=
			shown.last()->mapTo(f.dock.get(), QPoint(0, shown.last()->height())).y());
	}

	void oneClickMarksWithoutAPopup()
	{
		DockFixture f;
		f.session().addQuickNote({"Goal", QuickNoteKind::Mark});
		f.session().addQuickNote({"Boss down", QuickNoteKind::Start});
		f.dock->show();
		buttons(f).first()->click(); // no session: nothing
		QCOMPARE(f.session().session().markers.size(), 0);
		f.startRecording();
		f.setSeconds(12);
		ModalAnswer answers(500);
		buttons(f).first()->click();
		f.setSeconds(15);
		buttons(f).last()->click();
		QVERIFY(answers.unexpected().isEmpty());
		const QString text = f.session().session().documentText();
		QVERIFY(text.contains("  AT      00:00:12   Goal\r\n"));
		QVERIFY(text.contains("  START   00:00:15   Boss down\r\n"));
		QCOMPARE(f.message(), QString("Boss down: clip started at 00:00:15"));
		QCOMPARE(buttons(f).last()->text(), QString::fromUtf8("▶ Boss down"));
		// An & in a note is shown, not taken for a shortcut's mark.
		f.session().replaceQuickNote(0, {"Tom & Jerry", QuickNoteKind::Mark});
		QCOMPARE(buttons(f).first()->text(), QString("Tom && Jerry"));
	}
};

QTEST_MAIN(QuickNoteRowTest)
#include "test-quick-note-row.moc"
