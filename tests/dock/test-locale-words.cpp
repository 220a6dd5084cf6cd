// Every word the panel and its dialogs show comes from the module's locale.
// Under the fake host's pseudo-locale each locale text is marked ⟦like this⟧:
// a visible text with a letter outside the marks that is not the user's own
// data (a note, a path, a time) was written into the code. German, the
// longest of our languages, must fit the panel at its narrowest. And the
// locale files agree with each other and with the code.

#include "dock/panel-words.hpp"
#include "dock/quick-notes-dialog.hpp"
#include "tests/dock/dock-fixture.hpp"
#include "tests/support/marker-builders.hpp"
#include "tests/support/modal-answer.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>

#include <obs-module.h>

using namespace tallyhook;

namespace {

const QChar markOpen(0x27E6);
const QChar markClose(0x27E7);

// The user's own words in these tests: shown as typed, in any language.
const QStringList userNotes = {"free kick", "great save", "a chat moment", "boss fight", "overall", "closing"};

// A time as the notes file writes it, and the numbers of a spin box.
const QRegularExpression timeOrNumber(QStringLiteral("~?(\\d+:\\d\\d:\\d\\d|\\?\\?:\\?\\?:\\?\\?|--:--:--)|\\d+"));

// The text without its marked parts, outermost first.
QString unmarked(const QString &text)
{
	QString rest;
	int depth = 0;
	for (const QChar c : text) {
		if (c == markOpen)
			++depth;
		else if (c == markClose && depth > 0)
			--depth;
		else if (depth == 0)
			rest += c;
	}
	return rest;
}

QString plain(const QString &text)
{
	if (!Qt::mightBeRichText(text))
		return text;
	QTextDocument document;
	document.setHtml(text);
	return document.toPlainText();
}

// Collects what widgets show and finds the words that did not come from the locale.
class Words {
public:
	explicit Words(QStringList userData) : data(std::move(userData)) {}

	void text(const QString &where, const QString &shown)
	{
		QString rest = unmarked(plain(shown));
		// A path alone is the user's: a tooltip that shows it whole.
		if (rest.startsWith(QLatin1Char('/')) && !rest.contains(QLatin1Char('\n')))
			rest.clear();
		for (const QString &datum : data)
			rest.remove(datum);
		rest.remove(timeOrNumber);
		for (const QChar c : rest) {
			if (c.isLetter()) {
				problems << QStringLiteral("%1: \"%2\"").arg(where, shown);
				return;
			}
		}
		if (!shown.trimmed().isEmpty())
			++checked;
	}

	void widget(QWidget *root)
	{
		QList<QWidget *> widgets = root->findChildren<QWidget *>();
		widgets.prepend(root);
		for (QWidget *w : widgets) {
			if (!w->isVisibleTo(root) && w != root)
				continue;
			const QString name = QString::fromLatin1(w->metaObject()->className()) + "#" + w->objectName();
			if (w->isWindow())
				text(name + " title", w->windowTitle());
			text(name + " tooltip", w->toolTip());
			text(name + " accessible name", w->accessibleName());
			if (auto *label = qobject_cast<QLabel *>(w))
				text(name, label->text());
			if (auto *button = qobject_cast<QAbstractButton *>(w)) {
				text(name, button->text());
				if (auto *push = qobject_cast<QPushButton *>(w); push && push->menu())
					menu(name, push->menu());
			}
			if (auto *group = qobject_cast<QGroupBox *>(w))
				text(name, group->title());
			if (auto *combo = qobject_cast<QComboBox *>(w)) {
				for (int i = 0; i < combo->count(); ++i)
					text(name, combo->itemText(i));
			}
			if (auto *edit = qobject_cast<QLineEdit *>(w))
				text(name + " placeholder", edit->placeholderText());
			if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
				text(name + " placeholder", edit->placeholderText());
			if (auto *spin = qobject_cast<QSpinBox *>(w))
				text(name + " suffix", spin->suffix());
			if (auto *view = qobject_cast<QAbstractItemView *>(w))
				items(name, view);
		}
	}

	QStringList problems;
	int checked = 0;

private:
	void menu(const QString &where, QMenu *menu)
	{
		for (QAction *action : menu->actions()) {
			text(where + " menu", action->text());
			text(where + " menu tooltip",
			     action->toolTip() == action->text().remove('&') ? QString() : action->toolTip());
		}
	}

	void items(const QString &where, QAbstractItemView *view)
	{
		const QAbstractItemModel *model = view->model();
		for (int column = 0; column < model->columnCount(); ++column)
			text(where + " header", model->headerData(column, Qt::Horizontal).toString());
		for (int row = 0; row < model->rowCount(); ++row) {
			for (int column = 0; column < model->columnCount(); ++column) {
				const QModelIndex index = model->index(row, column);
				text(where + " cell", index.data(Qt::DisplayRole).toString());
				text(where + " cell tooltip", index.data(Qt::ToolTipRole).toString());
			}
		}
	}

	QStringList data;
};

// Looks at a modal widget, then lets the action answer it.
ModalAnswer::Action seeThen(Words &words, ModalAnswer::Action answer)
{
	return [&words, answer](QWidget *modal) {
		words.widget(modal);
		return answer(modal);
	};
}

ModalAnswer::Action typeNoteAndSave(const QString &note)
{
	return [note](QWidget *modal) {
		modal->findChild<QLineEdit *>()->setText(note);
		return ModalAnswer::click(QDialogButtonBox::Save)(modal);
	};
}

// Clicks the message box's button at that place, whatever its words.
ModalAnswer::Action clickButton(int place)
{
	return [place](QWidget *modal) {
		auto *box = qobject_cast<QMessageBox *>(modal);
		if (!box || box->buttons().size() <= place)
			return false;
		box->buttons().at(place)->click();
		return true;
	};
}

} // namespace

class LocaleWordsTest : public QObject {
	Q_OBJECT

	// The user's data a test's panel shows: its notes and its folder.
	static QStringList userData(const DockFixture &f)
	{
		QStringList data = userNotes;
		data << f.folder() << QDir::toNativeSeparators(f.folder()) << QStringLiteral("rec time notes.txt")
		     << QStringLiteral("rec.mkv");
		return data;
	}

	static void fill(DockFixture &f)
	{
		MarkerSession &s = f.session();
		f.startRecording();
		f.setSeconds(200);
		const int clip = startClip(s, 10000, TimeQuality::Exact, "free kick");
		closeClip(s, clip, 20000, TimeQuality::Estimated, "great save",
			  "END was pressed after the moment ended");
		addMark(s, 30000, "a chat moment");
		addMark(s, 40000);
		addMarker(s, marker(0, MarkerType::Clip,
				    point(TimeQuality::Unknown, 0, QString(), "START was not pressed"),
				    point(TimeQuality::Exact, 50000)));
		startClip(s, 60000, TimeQuality::Exact, "boss fight");
		pressMark(s);
	}

private slots:
	void init() { obs_module_set_locale(fake::pseudoLocale); }
	void cleanup() { obs_module_set_locale("en-US"); }

	void panelInEveryState()
	{
		DockFixture f;
		Words words(userData(f));
		f.dock->resize(480, 640);
		f.dock->show();
		words.widget(f.dock.get());

		fill(f);
		words.widget(f.dock.get());

		// The quick notes' buttons: the notes are the user's, the rest the locale's.
		f.session().addQuickNote({"free kick", QuickNoteKind::Mark});
		f.session().addQuickNote({"boss fight", QuickNoteKind::Start});
		words.widget(f.dock.get());

		fake::setRecordingPaused(true);
		f.dock->refreshStatus();
		words.widget(f.dock.get());
		fake::setRecordingPaused(false);

		f.session().useFolder(f.path("notes"));
		words.widget(f.dock.get());

		fake::setRecordingActive(false);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		words.widget(f.dock.get());

		fake::setStreamingActive(true);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		words.widget(f.dock.get());

		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 100);
	}

	void everyPopupAndDialog()
	{
		DockFixture f;
		Words words(userData(f));
		fill(f);
		f.dock->show();
		ModalAnswer answers;

		// START with a clip open: the question, its end, then the start.
		answers.then("QMessageBox", seeThen(words, clickButton(0)))
			.then("NoteDialog", seeThen(words, typeNoteAndSave("great save")))
			.then("NoteDialog", seeThen(words, typeNoteAndSave(QString())))
			.then("QMessageBox", seeThen(words, clickButton(0)));
		f.dock->startPressed();
		// END of the open clip, END without one, MARK.
		answers.then("NoteDialog", seeThen(words, typeNoteAndSave("free kick")));
		f.dock->endPressed();
		answers.then("NoteDialog", seeThen(words, typeNoteAndSave("free kick")));
		f.dock->endPressed();
		answers.then("NoteDialog", seeThen(words, typeNoteAndSave("a chat moment")));
		f.dock->markPressed();
		// The same with the time taken at Save.
		f.find<QCheckBox>("timeOnSave")->setChecked(true);
		answers.then("NoteDialog", seeThen(words, typeNoteAndSave("a chat moment")));
		f.dock->markPressed();

		// Editing a clip with a bad time, and deleting a mark from its dialog.
		f.selectRow(f.list()->model()->rowCount() - 1);
		answers.then("EditDialog", seeThen(words, [&words](QWidget *modal) {
				     modal->findChildren<QLineEdit *>().first()->setText("no time");
				     // The dialog's warning box runs its own loop: looked at there.
				     QTimer::singleShot(50, modal, [&words] {
					     if (QWidget *box = QApplication::activeModalWidget()) {
						     words.widget(box);
						     clickButton(0)(box);
					     }
				     });
				     ModalAnswer::click(QDialogButtonBox::Save)(modal);
				     return ModalAnswer::click(QDialogButtonBox::Cancel)(modal);
			     }));
		f.dock->editSelected();
		f.selectRow(0);
		answers.then("EditDialog", seeThen(words, [](QWidget *modal) {
				     return ModalAnswer::click(QDialogButtonBox::Cancel)(modal);
			     }));
		f.dock->editSelected();
		answers.then("QMessageBox", seeThen(words, clickButton(1)));
		f.dock->deleteSelected();
		answers.then("SessionNotesDialog", seeThen(words, ModalAnswer::click(QDialogButtonBox::Cancel)));
		f.dock->editSessionNotes();

		// The quick notes with one of each kind, then a refused text and its reason.
		f.session().addQuickNote({"free kick", QuickNoteKind::Mark});
		f.session().addQuickNote({"boss fight", QuickNoteKind::Start});
		answers.then("tallyhook::QuickNotesDialog", seeThen(words, [&words](QWidget *modal) {
				     auto *dialog = static_cast<QuickNotesDialog *>(modal);
				     dialog->findChild<QLineEdit *>("quickNoteText")->setText("free kick");
				     dialog->addNote();
				     words.widget(modal);
				     dialog->findChild<QLineEdit *>("quickNoteText")->setText(" ");
				     dialog->addNote();
				     words.widget(modal);
				     dialog->reject();
				     return true;
			     }));
		f.dock->editQuickNotes();

		QVERIFY2(answers.allAnswered(),
			 qPrintable(answers.failures().join('\n') + answers.unexpected().join('\n')));
		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 80);
	}

	// What the session and the exports report, in words, and the export
	// messages on the panel.
	void messagesAndReports()
	{
		DockFixture f;
		Words words(userData(f) << QStringLiteral("part2.mkv") << QStringLiteral("copy.txt"));
		using Kind = SessionMessage::Kind;
		for (const Kind kind :
		     {Kind::HotkeyClipStarted, Kind::HotkeyClipEnded, Kind::HotkeyMarkSaved, Kind::SavedInEndedSession,
		      Kind::SavedInNewSession, Kind::SavedInNewSessionUnknown, Kind::HandEditNotCopied,
		      Kind::HandEditKept, Kind::NotesNotSaved, Kind::CustomFolderUnusable, Kind::NotesMoved,
		      Kind::RecordingSplit, Kind::QuickNoteClipStarted, Kind::QuickNoteMarkSaved}) {
			SessionMessage news{kind, {MarkerType::Mark, 2}, 61000, QStringLiteral("part2.mkv")};
			if (kind == Kind::HandEditKept)
				news.path = QStringLiteral("copy.txt");
			words.text(QStringLiteral("message %1").arg(int(kind)), sessionMessageText(news));
		}

		fill(f);
		f.dock->show();
		const QMenu *exports = f.find<QPushButton>("export")->menu();
		for (QAction *action : exports->actions()) {
			action->trigger();
			words.widget(f.dock.get());
		}
		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 20);
	}

	// German words are long: the panel is no wider at its narrowest than in
	// English, and there no text is cut.
	void germanFitsTheNarrowestPanel()
	{
		int englishWidth = 0;
		{
			obs_module_set_locale("en-US");
			DockFixture f;
			fill(f);
			englishWidth = f.dock->minimumSizeHint().width();
		}
		obs_module_set_locale("de-DE");
		DockFixture f;
		fill(f);
		QVERIFY2(
			f.dock->minimumSizeHint().width() <= englishWidth,
			qPrintable(QStringLiteral("%1 > %2").arg(f.dock->minimumSizeHint().width()).arg(englishWidth)));
		f.dock->resize(englishWidth, 640);
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		QCOMPARE(f.find<QPushButton>("start")->text(), QString("LÄUFT"));
		const QList<QWidget *> widgets = f.dock->findChildren<QWidget *>();
		for (QWidget *w : widgets) {
			if (!w->isVisible())
				continue;
			if (auto *button = qobject_cast<QAbstractButton *>(w))
				QVERIFY2(button->width() >= button->minimumSizeHint().width(),
					 qPrintable(button->text()));
			if (auto *label = qobject_cast<QLabel *>(w);
			    label && !label->wordWrap() && !label->text().isEmpty())
				QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
		}
	}

	// Both languages have the same keys and the same placeholders, and every
	// key the code asks for is there.
	void localeFilesAgree()
	{
		const QMap<QString, QString> english = fake::localeFile("en-US");
		const QMap<QString, QString> german = fake::localeFile("de-DE");
		QVERIFY(english.size() > 100);
		QCOMPARE(german.keys(), english.keys());
		const QRegularExpression placeholder(QStringLiteral("%\\d"));
		for (auto it = english.begin(); it != english.end(); ++it) {
			const auto placeholders = [&placeholder](const QString &value) {
				QStringList found;
				QRegularExpressionMatchIterator matches = placeholder.globalMatch(value);
				while (matches.hasNext())
					found << matches.next().captured();
				found.sort();
				return found;
			};
			const QStringList inEnglish = placeholders(it.value());
			const QStringList inGerman = placeholders(german.value(it.key()));
			QVERIFY2(inEnglish == inGerman, qPrintable(it.key()));
		}

		const QRegularExpression key(QStringLiteral("\"(Tallyhook\\.[A-Za-z.]+)\""));
		QSet<QString> used;
		QDirIterator sources(QStringLiteral(TALLYHOOK_SOURCE_DIR "/src"), {"*.cpp", "*.hpp"}, QDir::Files,
				     QDirIterator::Subdirectories);
		while (sources.hasNext()) {
			QFile file(sources.next());
			QVERIFY(file.open(QIODevice::ReadOnly));
			QRegularExpressionMatchIterator matches = key.globalMatch(QString::fromUtf8(file.readAll()));
			while (matches.hasNext()) {
				const QString name = matches.next().captured(1);
				used.insert(name);
				QVERIFY2(english.contains(name), qPrintable(file.fileName() + ": " + name));
			}
		}
		for (const QString &name : english.keys())
			QVERIFY2(used.contains(name), qPrintable("not used: " + name));
	}
};

QTEST_MAIN(LocaleWordsTest)
#include "test-locale-words.moc"
