#include "export-cli/review-command.hpp"

#include "export-cli/clip-files-command.hpp"
#include "export/export-files.hpp"
#include "review/review-page.hpp"

#include <cstdio>

namespace tallyhook {

namespace {

void say(const QString &text)
{
	std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The module's locale files are built into the program (":/locale").
const QString localeFolder = QStringLiteral(":/locale");

} // namespace

int reviewPageCommand(const Session &session, const QString &outPath, const QString &language)
{
	LocaleWords words;
	LocaleWords english;
	const QString chosen = language.isEmpty() ? environmentLanguage() : language;
	if (!words.load(localeFolder, chosen) || !english.load(localeFolder, QStringLiteral("en-US"))) {
		say(QStringLiteral("tallyhook-export: the locale's words are missing from the program"));
		return int(ExitCode::Unreadable);
	}
	const ReviewPage page = makeReviewPage(session, words.lookup());
	if (page.failure.kind == ExportFailureKind::NoMarkers) {
		say(QStringLiteral("Review page: The session has no markers."));
		return int(ExitCode::NotExportable);
	}
	if (page.recordingFailure.failed())
		say(pictureFailureWords(page.recordingFailure, page.recordingPath, english.lookup()));
	else
		say(QStringLiteral("%1 pictures, %2 times without a picture")
			    .arg(page.pictures)
			    .arg(page.withoutPicture));
	const QByteArray bytes = page.html.toUtf8();
	if (outPath == QLatin1String("-")) {
		std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
		return std::fflush(stdout) == 0 ? int(ExitCode::Done) : int(ExitCode::NotWritten);
	}
	const QString path = outPath.isEmpty() ? reviewPagePath(session.notesPath) : outPath;
	QString failedPath;
	if (!writeExportFiles({{path, bytes}}, &failedPath)) {
		say(QStringLiteral("%1: could not write the file; check the folder and the free space")
			    .arg(failedPath));
		return int(ExitCode::NotWritten);
	}
	say(QStringLiteral("Wrote %1").arg(path));
	return int(ExitCode::Done);
}

} // namespace tallyhook
