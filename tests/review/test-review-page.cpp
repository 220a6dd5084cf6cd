// The review page of sessions on recordings made at test time (frames carry
// their number): a card per marker in the panel's order, the pictures of
// their times inside the page, decodable and of the right frames; no
// script, nothing from elsewhere; a missing or unreadable recording gives
// every card without pictures and names it; the locale's words.

#include "review/review-page.hpp"
#include "clips/clip-files.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/pictures/frame-number.hpp"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tallyhook;

namespace {

QString localeFolder()
{
	return QStringLiteral(TALLYHOOK_SOURCE_DIR "/data/locale");
}

// A clip, a mark with a note that looks like markup, a mark of unknown time,
// an estimated clip that ends past the recording's end and an open clip.
Session reviewSession(const QString &recording)
{
	Session session = clipSession(recording, {{1, 3}});
	session.started = QDateTime(QDate(2026, 12, 16), QTime(21, 1, 45));
	session.sessionNote = "Practice run";
	session.closingNote = "Done for today";
	session.endLine = "Recording stopped at 00:00:06";
	session.markers.first().start.note = "first jump";
	add(session, MarkerType::Mark, point(TimeQuality::Exact, 4517, "<script>alert(1)</script> & \"yes\""));
	add(session, MarkerType::Mark, point(TimeQuality::Unknown, 0));
	add(session, MarkerType::Clip, point(TimeQuality::Estimated, 5000, QString(), "pressed late"),
	    point(TimeQuality::Exact, 90000));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000), TimePoint(), true);
	return session;
}

QStringList articleTitles(const QString &html)
{
	QStringList titles;
	const QRegularExpression article("<article[^>]*>\\s*<h2>([^<]*)</h2>");
	for (auto it = article.globalMatch(html); it.hasNext();)
		titles << it.next().captured(1);
	return titles;
}

// The pictures of one card, by their caption ("START 00:00:01").
QMap<QString, QByteArray> cardPictures(const QString &html, const QString &label)
{
	QMap<QString, QByteArray> pictures;
	const int from = html.indexOf("<h2>" + label + "</h2>");
	const int to = html.indexOf("</article>", from);
	const QRegularExpression image("<img src=\"data:image/jpeg;base64,([A-Za-z0-9+/=]+)\"[^>]* alt=\"([^\"]*)\"");
	for (auto it = image.globalMatch(html.mid(from, to - from)); it.hasNext();) {
		const QRegularExpressionMatch match = it.next();
		pictures.insert(match.captured(2), QByteArray::fromBase64(match.captured(1).toLatin1()));
	}
	return pictures;
}

} // namespace

class ReviewPageTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;
	LocaleWords english;
	LocaleWords german;

private slots:
	void initTestCase()
	{
		QVERIFY(english.load(localeFolder(), "en-US"));
		QVERIFY(german.load(localeFolder(), "de-DE"));
		const QString made = makeRecording(dir.filePath("rec.mkv"), 6);
		QVERIFY2(made.isEmpty(), qPrintable(made));
	}

	void cardsAndPictures()
	{
		const Session session = reviewSession(dir.filePath("rec.mkv"));
		for (const int threads : {1, 3}) {
			ReviewOptions options;
			options.threads = threads;
			const ReviewPage page = makeReviewPage(session, english.lookup(), options);
			QVERIFY(page.ok());
			QVERIFY(!page.recordingFailure.failed());
			const QString &html = page.html;
			// The panel's order: latest first, unknown times last in time.
			QCOMPARE(articleTitles(html), (QStringList{"Mark 2", "Clip 3", "Mark 1", "Clip 2", "Clip 1"}));
			QVERIFY(html.startsWith("<!DOCTYPE html>\n<html lang=\"en\">"));
			QVERIFY(html.contains("<meta name=\"viewport\""));
			QVERIFY(html.contains("@media print"));
			QVERIFY(html.contains("@media (max-width"));
			QVERIFY(!html.contains("<script", Qt::CaseInsensitive));
			QVERIFY(!html.contains(
				QRegularExpression("\\son[a-z]+=", QRegularExpression::CaseInsensitiveOption)));
			QVERIFY(!html.contains("http:") && !html.contains("https:"));
			QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;yes&quot;"));
			QCOMPARE(page.pictures, 5);
			QCOMPARE(page.withoutPicture, 2); // Mark 2's unknown time, Clip 3's END past the end

			// Each picture is the frame at its time.
			const QMap<QString, QByteArray> clip1 = cardPictures(html, "Clip 1");
			QCOMPARE(clip1.keys(), (QStringList{"END 00:00:03", "START 00:00:01"}));
			QCOMPARE(shownFrameNumber(clip1.value("START 00:00:01")), 30);
			QCOMPARE(shownFrameNumber(clip1.value("END 00:00:03")), 90);
			QCOMPARE(shownFrameNumber(cardPictures(html, "Mark 1").value("AT 00:00:04")), 135);
			QCOMPARE(cardPictures(html, "Clip 3").keys(), QStringList{"START ~00:00:05"});
			QCOMPARE(shownFrameNumber(cardPictures(html, "Clip 3").value("START ~00:00:05")), 150);
			QCOMPARE(cardPictures(html, "Clip 2").keys(), QStringList{"START 00:00:02"});
			QCOMPARE(shownFrameNumber(cardPictures(html, "Clip 2").value("START 00:00:02")), 60);
			QVERIFY(cardPictures(html, "Mark 2").isEmpty());
			QVERIFY(html.contains("No picture: the time is unknown."));
			QVERIFY(html.contains("No picture: the time is after the recording&#39;s end (00:00:06).") ||
				html.contains("No picture: the time is after the recording's end (00:00:06)."));
			QVERIFY(html.contains("Needs attention: estimated"));
			QVERIFY(html.contains("Start: pressed late"));
			QVERIFY(html.contains("START 00:00:02 &ndash; END --:--:--"));
			QVERIFY(html.contains("Practice run") && html.contains("Done for today"));
			QVERIFY(html.contains("Recording stopped at 00:00:06"));
		}
	}

	// No recording to read: every card, no picture, and the page says which
	// recording and why.
	void recordingGoneOrUnreadable_data()
	{
		QTest::addColumn<QString>("name");
		QTest::addColumn<QString>("said");
		QTest::newRow("missing") << "gone.mkv"
					 << "No picture: the recording is not at %1.";
		QTest::newRow("not a video") << "words.mkv"
					     << "No picture: %1 cannot be read as a video.";
	}

	void recordingGoneOrUnreadable()
	{
		QFETCH(QString, name);
		QFETCH(QString, said);
		const QString path = dir.filePath(name);
		if (name == "words.mkv") {
			QFile words(path);
			QVERIFY(words.open(QIODevice::WriteOnly));
			words.write(QByteArray("words, not frames\n").repeated(100));
		}
		const ReviewPage page = makeReviewPage(reviewSession(path), english.lookup());
		QVERIFY(page.ok());
		QCOMPARE(articleTitles(page.html).size(), 5);
		QVERIFY(!page.html.contains("<img"));
		QCOMPARE(page.pictures, 0);
		QVERIFY2(page.html.contains("<p class=\"warning\">The cards have no pictures. " +
					    said.arg(QDir::toNativeSeparators(path)).toHtmlEscaped()),
			 qPrintable(page.html.left(3000)));
	}

	void germanWordsFileTexts()
	{
		const ReviewPage page = makeReviewPage(reviewSession(dir.filePath("rec.mkv")), german.lookup());
		QVERIFY(page.html.startsWith("<!DOCTYPE html>\n<html lang=\"de\">"));
		QVERIFY(page.html.contains("<h1>Übersicht: rec.mkv</h1>"));
		QVERIFY(page.html.contains("Kein Bild: Die Zeit ist unbekannt."));
		// Labels and times as in the notes file, whatever the language.
		QCOMPARE(articleTitles(page.html).first(), QStringLiteral("Mark 2"));
		QVERIFY(page.html.contains("<p class=\"times\">AT 00:00:04</p>"));
	}

	// A clip whose file was cut links to it, relative to the page.
	void linksToClipFiles()
	{
		const Session session = reviewSession(dir.filePath("rec.mkv"));
		const ClipPlan plan = planClipFiles(session);
		QVERIFY(plan.ok());
		QVERIFY(QDir().mkpath(plan.folder));
		QFile clip(QDir(plan.folder).filePath(plan.cuts.first().fileName));
		QVERIFY(clip.open(QIODevice::WriteOnly));
		clip.close();
		const ReviewPage page = makeReviewPage(session, english.lookup());
		QCOMPARE(plan.cuts.first().label, QStringLiteral("Clip 1"));
		QVERIFY2(page.html.contains("<a href=\"rec%20clips/rec%20Clip%201%20first%20jump.mkv\">Clip file: rec "
					    "Clip 1 first jump.mkv</a>"),
			 qPrintable(page.html));
		QCOMPARE(page.html.count("<a href="), 1);
		QVERIFY(QFile::remove(clip.fileName()));
	}

	void noMarkersNoPage()
	{
		Session session;
		session.recordingPath = dir.filePath("rec.mkv");
		session.notesPath = dir.filePath("rec time notes.txt");
		const ReviewPage page = makeReviewPage(session, english.lookup());
		QCOMPARE(page.failure.kind, ExportFailureKind::NoMarkers);
		QVERIFY(page.html.isEmpty());
	}

	// The command line's words: the user's language from the environment,
	// OBS's ini format, the language's words over en-US's.
	void languageFromTheEnvironment_data()
	{
		QTest::addColumn<QString>("language");
		QTest::addColumn<QString>("all");
		QTest::addColumn<QString>("lang");
		QTest::addColumn<QString>("locale");
		QTest::newRow("LANG") << ""
				      << ""
				      << "de_DE.UTF-8"
				      << "de-DE";
		QTest::newRow("LC_ALL first") << ""
					      << "fr_FR@euro"
					      << "de_DE.UTF-8"
					      << "fr-FR";
		QTest::newRow("LANGUAGE list") << "pt_BR:pt"
					       << "de_DE"
					       << ""
					       << "pt-BR";
		QTest::newRow("language alone") << "de"
						<< ""
						<< ""
						<< "de-DE";
		QTest::newRow("English alone") << "en"
					       << ""
					       << ""
					       << "en-US";
		QTest::newRow("C") << ""
				   << "C.UTF-8"
				   << "de_DE"
				   << "en-US";
		QTest::newRow("none") << ""
				      << ""
				      << ""
				      << "en-US";
	}

	void languageFromTheEnvironment()
	{
		QFETCH(QString, language);
		QFETCH(QString, all);
		QFETCH(QString, lang);
		QFETCH(QString, locale);
		const QByteArray names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
		QByteArray kept[4];
		for (int i = 0; i < 4; ++i)
			kept[i] = qgetenv(names[i].constData());
		qputenv("LANGUAGE", language.toUtf8());
		qputenv("LC_ALL", all.toUtf8());
		qputenv("LC_MESSAGES", "");
		qputenv("LANG", lang.toUtf8());
		const QString found = environmentLanguage();
		for (int i = 0; i < 4; ++i)
			qputenv(names[i].constData(), kept[i]);
		QCOMPARE(found, locale);
	}

	void iniWords()
	{
		LocaleWords words;
		words.addIniText("# a comment\nA.Key=\"one %1\"\nB.Key = \"two\\nlines\"\n\nbroken line\nC.Key=bare\n");
		words.addIniText("A.Key=\"eins %1\"\n");
		QCOMPARE(words.text("A.Key"), QStringLiteral("eins %1"));
		QCOMPARE(words.text("B.Key"), QStringLiteral("two\nlines"));
		QCOMPARE(words.text("C.Key"), QStringLiteral("bare"));
		QCOMPARE(words.text("Missing.Key"), QStringLiteral("Missing.Key"));
		// A language without a file of its own gets en-US's words.
		LocaleWords unknown;
		QVERIFY(unknown.load(localeFolder(), "xx-XX"));
		QCOMPARE(unknown.text("Tallyhook.Review.Language"), QStringLiteral("en"));
	}

	void pageBesideTheNotes()
	{
		QCOMPARE(reviewPagePath("/videos/rec time notes.txt"),
			 QStringLiteral("/videos/rec time notes review.html"));
	}
};

QTEST_GUILESS_MAIN(ReviewPageTest)
#include "test-review-page.moc"
