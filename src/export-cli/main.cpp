// tallyhook-export: reads a time notes file and writes one of the exports
// that the panel makes, so that older sessions and files edited by hand can
// be exported too.

#include "export/export-formats.hpp"
#include "notes/notes-file-ops.hpp"
#include "model/notes-reader.hpp"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace tallyhook {
namespace {

enum class ExitCode : int {
	Done = 0,
	Unreadable = 1,
	Usage = 2,
	NotExportable = 3,
	NotWritten = 4,
};

void say(const QString &text)
{
	std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString usage()
{
	QStringList names;
	for (const ExportFormatInfo &info : exportFormats())
		names.append(
			QStringLiteral("  %1  %2").arg(QLatin1String(info.name), -9).arg(QLatin1String(info.title)));
	return QStringLiteral("usage: tallyhook-export NOTES_FILE --format NAME [--out PATH] [--fps RATE]\n"
			      "\n"
			      "Writes an export of a time notes file, by default beside it as\n"
			      "\"<notes file's name> <format>.<extension>\"; --out - writes to standard output.\n"
			      "--fps gives the video's frame rate (30, 59.94 or 30000/1001) for the MLT\n"
			      "project and the EDL; the default is 30.\n"
			      "\n"
			      "Formats:\n") +
	       names.join(QLatin1Char('\n'));
}

bool parseFrameRate(const QString &text, ExportOptions *options)
{
	bool ok = false;
	if (text.contains(QLatin1Char('/'))) {
		const QStringList parts = text.split(QLatin1Char('/'));
		if (parts.size() != 2)
			return false;
		bool numOk = false;
		bool denOk = false;
		options->frameRateNum = parts.at(0).toLongLong(&numOk);
		options->frameRateDen = parts.at(1).toLongLong(&denOk);
		ok = numOk && denOk;
	} else {
		const double rate = text.toDouble(&ok);
		options->frameRateNum = qint64(rate * 1000.0 + 0.5);
		options->frameRateDen = 1000;
	}
	return ok && options->frameRateNum > 0 && options->frameRateDen > 0 &&
	       options->frameRateNum <= 1000 * options->frameRateDen;
}

ExitCode exportMain(int argc, char **argv)
{
	QString notesPath;
	QString formatName;
	QString outPath;
	ExportOptions options;
	for (int i = 1; i < argc; ++i) {
		const QString arg = QString::fromLocal8Bit(argv[i]);
		const bool hasValue = i + 1 < argc;
		if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
			std::printf("%s\n", usage().toLocal8Bit().constData());
			return ExitCode::Done;
		} else if (arg == QLatin1String("--format") && hasValue) {
			formatName = QString::fromLocal8Bit(argv[++i]);
		} else if (arg == QLatin1String("--out") && hasValue) {
			outPath = QString::fromLocal8Bit(argv[++i]);
		} else if (arg == QLatin1String("--fps") && hasValue) {
			if (!parseFrameRate(QString::fromLocal8Bit(argv[++i]), &options)) {
				say(QStringLiteral(
					"tallyhook-export: --fps takes a rate such as 30, 59.94 or 30000/1001"));
				return ExitCode::Usage;
			}
		} else if (!arg.startsWith(QLatin1Char('-')) && notesPath.isEmpty()) {
			notesPath = arg;
		} else {
			say(usage());
			return ExitCode::Usage;
		}
	}
	const ExportFormatInfo *format = findExportFormat(formatName);
	if (notesPath.isEmpty() || !format) {
		if (!formatName.isEmpty() && !format)
			say(QStringLiteral("tallyhook-export: no format called \"%1\"").arg(formatName));
		say(usage());
		return ExitCode::Usage;
	}

	QFile notes(notesPath);
	if (!notes.open(QIODevice::ReadOnly)) {
		say(QStringLiteral("%1: cannot read: %2").arg(notesPath, notes.errorString()));
		return ExitCode::Unreadable;
	}
	Session session;
	NotesReadError readError;
	if (!readNotesText(notes.readAll(), &session, &readError)) {
		say(QStringLiteral("%1: %2").arg(notesPath, readError.text()));
		return ExitCode::Unreadable;
	}
	session.notesPath = notesPath;

	const ExportResult result = exportSession(session, format->format, options);
	if (!result.ok()) {
		say(QStringLiteral("%1: %2").arg(QLatin1String(format->title), result.failure));
		if (!result.leftOut.isEmpty())
			say(result.leftOutSummary());
		return ExitCode::NotExportable;
	}
	if (!result.leftOut.isEmpty())
		say(result.leftOutSummary());

	const QByteArray bytes = result.text.toUtf8();
	if (outPath == QLatin1String("-")) {
		std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
		return std::fflush(stdout) == 0 ? ExitCode::Done : ExitCode::NotWritten;
	}
	if (outPath.isEmpty())
		outPath = exportFilePath(notesPath, format->format);
	// Like the notes file: all of it or nothing, an earlier export untouched.
	if (!writeNotesAtomically(outPath, bytes)) {
		say(QStringLiteral("%1: could not write the file; check the folder and the free space").arg(outPath));
		return ExitCode::NotWritten;
	}
	say(QStringLiteral("Wrote %1").arg(outPath));
	return ExitCode::Done;
}

} // namespace
} // namespace tallyhook

int main(int argc, char **argv)
{
	return int(tallyhook::exportMain(argc, argv));
}
