// Clip file names: safe on Windows, macOS and Linux, at most 120 bytes, and
// numbered rather than replacing a file.

#include "clips/clip-file-name.hpp"
#include "clips/clip-files.hpp"

#include <QtTest>

using namespace tallyhook;

namespace {

const QString e = QString::fromUtf8("\xc3\xa9");             // é, two bytes
const QString euro = QString::fromUtf8("\xe2\x82\xac");      // €, three bytes
const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80"); // 😀, four bytes (a surrogate pair)

bool validUtf16(const QString &text)
{
	return QString::fromUtf8(text.toUtf8()) == text && !text.toUtf8().contains("\xef\xbf\xbd");
}

} // namespace

class ClipNamesTest : public QObject {
	Q_OBJECT

private slots:
	void clipFileNames_data()
	{
		QTest::addColumn<QString>("base");
		QTest::addColumn<QString>("note");
		QTest::addColumn<QString>("extension");
		QTest::addColumn<QString>("expected");

		QTest::newRow("no note") << "rec"
					 << ""
					 << "mkv"
					 << "rec Clip 3.mkv";
		QTest::newRow("blank note") << "rec"
					    << "  \t "
					    << "mkv"
					    << "rec Clip 3.mkv";
		QTest::newRow("note") << "rec"
				      << "boss fight"
				      << "mp4"
				      << "rec Clip 3 boss fight.mp4";
		QTest::newRow("every refused character") << "rec"
							 << "a/b\\c:d*e?f\"g<h>i|j"
							 << "mkv"
							 << "rec Clip 3 a b c d e f g h i j.mkv";
		QTest::newRow("runs of refused characters and blanks become one blank") << "rec"
											<< "what?!  <3 >>  ok"
											<< "mkv"
											<< "rec Clip 3 what ! 3 ok.mkv";
		QTest::newRow("control characters") << "rec"
						    << "line\none\ttab\x01\x7f"
						    << "mkv"
						    << "rec Clip 3 line one tab.mkv";
		QTest::newRow("trailing dot") << "rec"
					      << "the end..."
					      << "mkv"
					      << "rec Clip 3 the end.mkv";
		QTest::newRow("trailing dots and blanks mixed") << "rec"
								<< "why . ? "
								<< "mkv"
								<< "rec Clip 3 why.mkv";
		QTest::newRow("in the recording's name too") << "a:b"
							     << ""
							     << "ts"
							     << "a b Clip 3.ts";
		QTest::newRow("arrow of a clip's two notes")
			<< "rec" << QString::fromUtf8("in \xe2\x86\x92 out") << "mkv"
			<< QString::fromUtf8("rec Clip 3 in \xe2\x86\x92 out.mkv");
		// 120 bytes: "rec Clip 3 " is 11, ".mkv" 4, so 105 for the note.
		QTest::newRow("ascii at the limit") << "rec" << QString(105, 'a') << "mkv"
						    << "rec Clip 3 " + QString(105, 'a') + ".mkv";
		QTest::newRow("ascii past the limit") << "rec" << QString(200, 'a') << "mkv"
						      << "rec Clip 3 " + QString(105, 'a') + ".mkv";
		QTest::newRow("two-byte characters cut whole") << "rec" << e.repeated(60) << "mkv"
							       << "rec Clip 3 " + e.repeated(52) + ".mkv";
		QTest::newRow("three-byte characters cut whole") << "rec" << euro.repeated(40) << "mkv"
								 << "rec Clip 3 " + euro.repeated(35) + ".mkv";
		QTest::newRow("four-byte characters cut whole, never half a pair")
			<< "rec"
			<< "x" + smile.repeated(30) << "mkv"
			<< "rec Clip 3 x" + smile.repeated(26) + ".mkv";
		QTest::newRow("a cut that ends on a blank drops it") << "rec" << QString(104, 'a') + " bbb"
								     << "mkv"
								     << "rec Clip 3 " + QString(104, 'a') + ".mkv";
		QTest::newRow("a long recording name is cut too") << QString(130, 'r') << "note"
								  << "mkv" << QString(116, 'r') + ".mkv";
	}

	void clipFileNames()
	{
		QFETCH(QString, base);
		QFETCH(QString, note);
		QFETCH(QString, extension);
		QFETCH(QString, expected);
		const QString name = clipFileName(base, QStringLiteral("Clip 3"), note, extension);
		QCOMPARE(name, expected);
		QVERIFY(name.toUtf8().size() <= clipFileNameBytes);
		QVERIFY(validUtf16(name));
	}

	void numberedNames_data()
	{
		QTest::addColumn<QString>("name");
		QTest::addColumn<int>("number");
		QTest::addColumn<QString>("expected");

		QTest::newRow("first: as it is") << "rec Clip 1.mkv" << 1 << "rec Clip 1.mkv";
		QTest::newRow("second") << "rec Clip 1.mkv" << 2 << "rec Clip 1 (2).mkv";
		QTest::newRow("tenth") << "rec Clip 1 note.mp4" << 10 << "rec Clip 1 note (10).mp4";
		QTest::newRow("kept within the limit") << "rec Clip 3 " + QString(105, 'a') + ".mkv" << 2
						       << "rec Clip 3 " + QString(101, 'a') + " (2).mkv";
		QTest::newRow("kept within the limit on a code point")
			<< "rec Clip 3 " + euro.repeated(35) + ".mkv" << 2
			<< "rec Clip 3 " + euro.repeated(33) + " (2).mkv";
	}

	void numberedNames()
	{
		QFETCH(QString, name);
		QFETCH(int, number);
		QFETCH(QString, expected);
		QCOMPARE(numberedClipFileName(name, number), expected);
		QVERIFY(expected.toUtf8().size() <= clipFileNameBytes);
	}
};

QTEST_GUILESS_MAIN(ClipNamesTest)
#include "test-clip-names.moc"
