#pragma once

#include "export/export-result.hpp"
#include "model/session.hpp"

#include <QList>
#include <QString>

namespace tallyhook {

enum class ExportFormat {
	FfmpegChapters,
	YoutubeChapters,
	Csv,
	Segments,
	MltProject,
	Edl,
};

struct ExportFormatInfo {
	ExportFormat format;
	const char *name;      // on the command line: "ffmpeg"
	const char *title;     // in the panel's menu: "FFmpeg chapters"
	const char *fileWord;  // in the file name: "<notes base name> ffmpeg chapters.txt"
	const char *extension; // without the dot
};

// Frame-based formats (the MLT project's cut points, the EDL's timecodes)
// need the video's frame rate; the notes file does not record it.
struct ExportOptions {
	qint64 frameRateNum = 30;
	qint64 frameRateDen = 1;
};

const QList<ExportFormatInfo> &exportFormats();
const ExportFormatInfo *findExportFormat(const QString &name);
const ExportFormatInfo &exportFormatInfo(ExportFormat format);

ExportResult exportSession(const Session &session, ExportFormat format, const ExportOptions &options = {});

// "<folder>/<notes file's base name> <format word>.<extension>"
QString exportFilePath(const QString &notesPath, ExportFormat format);

// One function per format, each in its own source file.
ExportResult exportFfmpegChapters(const Session &session);
ExportResult exportYoutubeChapters(const Session &session);
ExportResult exportCsv(const Session &session);
ExportResult exportSegments(const Session &session);
ExportResult exportMltProject(const Session &session, const ExportOptions &options);
ExportResult exportEdl(const Session &session, const ExportOptions &options);

} // namespace tallyhook
