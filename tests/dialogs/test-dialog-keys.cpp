// The keyboard in the dialogs: Enter saves and Escape cancels wherever the
// focus is (a step button or Delete must not take Enter), Tab goes down the
// dialog, and every button has a name for screen readers.

#include "tests/dialogs/dialog-parts.hpp"
#include "dialogs/edit-dialog.hpp"
#include "tests/support/marker-builders.hpp"
#include "dialogs/note-dialog.hpp"
#include "dialogs/session-notes-dialog.hpp"

#include <QAccessible>
#include <QApplication>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace tallyhook;

namespace {

enum class Kind { NotePopup, EditClip, SessionNotes };
enum class Focus { First, StepButton, DeleteButton, TypeCombo, SpinBox };

std::unique_ptr<QDialog> makeDialog(Kind kind)
{
	switch (kind) {
	case Kind::NotePopup:
		return std::make_unique<NoteDialog>(nullptr, QStringLiteral("Clip end"),
						    QStringLiteral("Clip 1 end at 00:01:00"),
						    QStringLiteral("When does the moment end?"),
						    QList<NoteChoice>{{QStringLiteral("It ends now"), 0, false},
								      {QStringLiteral("It ended earlier"), 0, true}},
						    1, false);
	case Kind::EditClip:
		return std::make_unique<EditDialog>(nullptr,
						    marker(1, MarkerType::Clip, point(TimeQuality::Exact, 60000, "a"),
							   point(TimeQuality::Exact, 90000, "b")),
						    QStringLiteral("Clip 1"));
	case Kind::SessionNotes:
		return std::make_unique<SessionNotesDialog>(nullptr, SessionKind::Recording, QString(), QString());
	}
	return nullptr;
}

QWidget *focusTarget(QDialog &dialog, Focus focus)
{
	switch (focus) {
	case Focus::First:
		return QApplication::focusWidget();
	case Focus::StepButton:
		return buttonWithText(&dialog, QStringLiteral("+10s"));
	case Focus::DeleteButton:
		return buttonWithText(&dialog, QStringLiteral("Delete"));
	case Focus::TypeCombo:
		return dialog.findChild<QComboBox *>();
	case Focus::SpinBox:
		return dialog.findChild<QSpinBox *>();
	}
	return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Focus)

class DialogKeysTest : public QObject {
	Q_OBJECT

private slots:
	void enterSavesEscapeCancels_data()
	{
		QTest::addColumn<Kind>("kind");
		QTest::addColumn<Focus>("focus");
		QTest::addColumn<int>("key");
		QTest::addColumn<int>("result");

		const struct {
			const char *name;
			Kind kind;
			Focus focus;
		} places[] = {
			{"popup note", Kind::NotePopup, Focus::First},
			{"popup minutes", Kind::NotePopup, Focus::SpinBox},
			{"edit first", Kind::EditClip, Focus::First},
			{"edit step button", Kind::EditClip, Focus::StepButton},
			{"edit Delete button", Kind::EditClip, Focus::DeleteButton},
			{"edit type", Kind::EditClip, Focus::TypeCombo},
			{"session notes", Kind::SessionNotes, Focus::First},
		};
		for (const auto &place : places) {
			// A multi-line note takes Enter as a line break, as it should.
			if (place.kind != Kind::SessionNotes)
				QTest::newRow(qPrintable(QStringLiteral("%1, Enter").arg(place.name)))
					<< place.kind << place.focus << int(Qt::Key_Return) << int(QDialog::Accepted);
			QTest::newRow(qPrintable(QStringLiteral("%1, Escape").arg(place.name)))
				<< place.kind << place.focus << int(Qt::Key_Escape) << int(QDialog::Rejected);
		}
	}
	void enterSavesEscapeCancels()
	{
		QFETCH(Kind, kind);
		QFETCH(Focus, focus);
		QFETCH(int, key);
		QFETCH(int, result);

		std::unique_ptr<QDialog> dialog = makeDialog(kind);
		dialog->show();
		dialog->activateWindow();
		QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
		QWidget *target = focusTarget(*dialog, focus);
		QVERIFY(target);
		target->setFocus();
		QTRY_COMPARE(QApplication::focusWidget(), target);

		EditorParts start;
		const bool hasEditor = findEditorParts(dialog->findChild<PointEditor *>(), start);
		const QString timeBefore = hasEditor ? start.time->text() : QString();
		dialog->setResult(-1);
		QTest::keyClick(target, Qt::Key(key));
		QCOMPARE(dialog->result(), result);
		QVERIFY(!dialog->isVisible());
		// A step button that took Enter would have moved the time.
		if (hasEditor)
			QCOMPARE(start.time->text(), timeBefore);
	}

	void tabFollowsTheLayout()
	{
		EditDialog dialog(nullptr,
				  marker(1, MarkerType::Clip, point(TimeQuality::Exact, 60000, "a"),
					 point(TimeQuality::Exact, 90000, "b")),
				  QStringLiteral("Clip 1"));
		dialog.show();
		dialog.activateWindow();
		QVERIFY(QTest::qWaitForWindowActive(&dialog));

		// Every stop that Tab reaches lies below, or on the same row right of, the one before.
		QWidget *first = dialog.findChild<QComboBox *>();
		first->setFocus();
		QTRY_COMPARE(QApplication::focusWidget(), first);
		QList<QWidget *> visited{first};
		for (int i = 0; i < 40; ++i) {
			QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
			QWidget *now = QApplication::focusWidget();
			if (now == first)
				break;
			visited << now;
		}
		QVERIFY2(visited.size() > 10, "Tab did not go round the dialog");
		for (int i = 1; i < visited.size(); ++i) {
			const QPoint a = visited.at(i - 1)->mapTo(&dialog, QPoint(0, 0));
			const QPoint b = visited.at(i)->mapTo(&dialog, QPoint(0, 0));
			const bool sameRow = qAbs(a.y() - b.y()) < visited.at(i)->height() / 2;
			QVERIFY2(sameRow ? b.x() > a.x() : b.y() > a.y(),
				 qPrintable(QStringLiteral("Tab from %1 at %2,%3 to %4 at %5,%6")
						    .arg(visited.at(i - 1)->metaObject()->className())
						    .arg(a.x())
						    .arg(a.y())
						    .arg(visited.at(i)->metaObject()->className())
						    .arg(b.x())
						    .arg(b.y())));
		}
	}

	void everyButtonHasAName_data()
	{
		QTest::addColumn<Kind>("kind");
		QTest::newRow("note popup") << Kind::NotePopup;
		QTest::newRow("edit dialog") << Kind::EditClip;
		QTest::newRow("session notes") << Kind::SessionNotes;
	}
	void everyButtonHasAName()
	{
		QFETCH(Kind, kind);
		std::unique_ptr<QDialog> dialog = makeDialog(kind);
		const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
		QVERIFY(!buttons.isEmpty());
		for (QAbstractButton *button : buttons) {
			QAccessibleInterface *access = QAccessible::queryAccessibleInterface(button);
			QVERIFY(access);
			QVERIFY2(!access->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(button->text()));
		}
	}

	void stepButtonsSayWhatTheyDo()
	{
		PointEditor editor(QStringLiteral("Start"), nullptr);
		EditorParts parts;
		QVERIFY(findEditorParts(&editor, parts));
		const QStringList names{"Minus 10 seconds", "Minus 1 second", "Plus 1 second", "Plus 10 seconds"};
		for (int i = 0; i < 4; ++i)
			QCOMPARE(QAccessible::queryAccessibleInterface(parts.steps.at(i))->text(QAccessible::Name),
				 names.at(i));
	}
};

QTEST_MAIN(DialogKeysTest)
#include "test-dialog-keys.moc"
