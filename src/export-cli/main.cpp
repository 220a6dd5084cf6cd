// tallyhook-export: reads a time notes file and writes one of the exports
// that the panel makes, so that older sessions and files edited by hand can
// be exported too.

#include "export-cli/clip-files-command.hpp"
#include "export-cli/review-command.hpp"
#include "export/export-files.hpp"
#include "export/export-formats.hpp"
#include "export/export-report-text.hpp"
#include "model/notes-reader.hpp"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace tallyhook {
namespace {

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
	return QStringLiteral("usage: tallyhook-export NOTES_FILE --format NAME [--out PATH] [--fps RATE] [--markers]\n"
			      "                       [--language LANG]\n"
			      "\n"
			      "Writes an export of a time notes file, by default beside it as\n"
			      "\"<notes file's name> <format>.<extension>\". The EDL is two files, the\n"
			      "timeline and \"... markers.edl\"; --out PATH names the first, and the\n"
			      "others get their suffix before PATH's extension. --out - prints the first\n"
			      "file; with --markers the EDL's markers file instead.\n"
			      "--fps gives the video's frame rate (30, 59.94 or 30000/1001) for the MLT\n"
			      "project and the EDL; the default is 30.\n"
			      "\n"
			      "\n"
			      "--format clips cuts every clip out of the recording into a file of its\n"
			      "own, without re-encoding, into the folder \"<recording's name> clips\"\n"
			      "beside the notes file, or into --out FOLDER.\n"
			      "\n"
			      "--format review writes the review page, an HTML file with a picture of\n"
			      "every marker, beside the notes file as \"<notes file's name> review.html\";\n"
			      "its words are in LANG (en-US, de-DE, ...), by default the user's language.\n"
			      "\n"
			      "Formats:\n") +
	       names.join(QLatin1Char('\n')) + QStringLiteral("\n  clips      Clip files\n  review     Review page");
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

// Standard output takes one file: the export's first, or the one asked for
// by its suffix. An EDL split into several timelines has neither.
ExitCode printFile(const QList<ExportFile> &files, const QString &nameSuffix)
{
	for (const ExportFile &file : files) {
		if (file.nameSuffix != nameSuffix)
			continue;
		const QByteArray bytes = file.text.toUtf8();
		std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
		return std::fflush(stdout) == 0 ? ExitCode::Done : ExitCode::NotWritten;
	}
	say(QStringLiteral("tallyhook-export: --out - prints one file, and this export is split into %1 "
			   "files; write them with --out PATH or beside the notes file")
		    .arg(files.size()));
	return ExitCode::Usage;
}

ExitCode exportMain(int argc, char **argv)
{
	QString notesPath;
	QString formatName;
	QString outPath;
	QString language;
	bool markersFile = false;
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
		} else if (arg == QLatin1String("--language") && hasValue) {
			language = QString::fromLocal8Bit(argv[++i]);
		} else if (arg == QLatin1String("--markers")) {
			markersFile = true;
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
	const bool review = formatName == QLatin1String("review");
	const bool clips = formatName == QLatin1String("clips");
	const ExportFormatInfo *format = findExportFormat(formatName);
	if (notesPath.isEmpty() || (!format && !clips && !review)) {
		if (!formatName.isEmpty() && !format && !clips && !review)
			say(QStringLiteral("tallyhook-export: no format called \"%1\"").arg(formatName));
		say(usage());
		return ExitCode::Usage;
	}
	if (clips && (markersFile || outPath == QLatin1String("-"))) {
		say(QStringLiteral("tallyhook-export: --format clips writes video files into a folder; "
				   "it takes neither --out - nor --markers"));
		return ExitCode::Usage;
	}
	if ((review && markersFile) || (!review && !language.isEmpty())) {
		say(QStringLiteral("tallyhook-export: --language goes with --format review, which takes no --markers"));
		return ExitCode::Usage;
	}
	if (!clips && !review && markersFile &&
	    (format->format != ExportFormat::Edl || outPath != QLatin1String("-"))) {
		say(QStringLiteral("tallyhook-export: --markers goes with --format edl and --out -"));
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
	if (clips)
		return ExitCode(cutClipsCommand(session, outPath));
	if (review)
		return ExitCode(reviewPageCommand(session, outPath, language));

	const ExportResult result = exportSession(session, format->format, options);
	QStringList report = englishExportReport(result);
	if (!result.ok()) {
		say(QStringLiteral("%1: %2").arg(QLatin1String(format->title), report.takeFirst()));
		for (const QString &line : report)
			say(line);
		return ExitCode::NotExportable;
	}
	for (const QString &line : report)
		say(line);

	const QList<ExportFile> files = result.files();
	if (outPath == QLatin1String("-"))
		return printFile(files, markersFile ? QStringLiteral(" markers") : QString());

	if (outPath.isEmpty())
		outPath = exportFilePath(notesPath, format->format);
	const QList<ExportTarget> targets = exportTargets(outPath, result);
	// Like the notes file: all of it or nothing, an earlier export untouched.
	QString failedPath;
	if (!writeExportFiles(targets, &failedPath)) {
		say(QStringLiteral("%1: could not write the file; check the folder and the free space")
			    .arg(failedPath));
		return ExitCode::NotWritten;
	}
	for (const ExportTarget &target : targets)
		say(QStringLiteral("Wrote %1").arg(target.path));
	return ExitCode::Done;
}

} // namespace
} // namespace tallyhook

int main(int argc, char **argv)
{
	return int(tallyhook::exportMain(argc, argv));
}
