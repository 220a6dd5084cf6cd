#include "export/export-formats.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

const QList<ExportFormatInfo> &exportFormats()
{
	static const QList<ExportFormatInfo> formats = {
		{ExportFormat::FfmpegChapters, "ffmpeg", "FFmpeg chapters", "ffmpeg chapters", "txt"},
		{ExportFormat::YoutubeChapters, "youtube", "YouTube chapters", "youtube chapters", "txt"},
		{ExportFormat::Csv, "csv", "CSV table", "table", "csv"},
		{ExportFormat::Segments, "segments", "Segment list (LosslessCut)", "segments", "csv"},
		{ExportFormat::MltProject, "mlt", "Shotcut / MLT project", "shotcut", "mlt"},
		{ExportFormat::Edl, "edl", "EDL (DaVinci Resolve, Premiere)", "edl", "edl"},
	};
	return formats;
}

const ExportFormatInfo *findExportFormat(const QString &name)
{
	for (const ExportFormatInfo &info : exportFormats()) {
		if (name == QLatin1String(info.name))
			return &info;
	}
	return nullptr;
}

const ExportFormatInfo &exportFormatInfo(ExportFormat format)
{
	for (const ExportFormatInfo &info : exportFormats()) {
		if (info.format == format)
			return info;
	}
	return exportFormats().first();
}

ExportResult exportSession(const Session &session, ExportFormat format, const ExportOptions &options)
{
	switch (format) {
	case ExportFormat::FfmpegChapters:
		return exportFfmpegChapters(session);
	case ExportFormat::YoutubeChapters:
		return exportYoutubeChapters(session);
	case ExportFormat::Csv:
		return exportCsv(session);
	case ExportFormat::Segments:
		return exportSegments(session);
	case ExportFormat::MltProject:
		return exportMltProject(session, options);
	case ExportFormat::Edl:
		return exportEdl(session, options);
	}
	return {};
}

QString exportFilePath(const QString &notesPath, ExportFormat format)
{
	const QFileInfo notes(notesPath);
	const ExportFormatInfo &info = exportFormatInfo(format);
	const QString name =
		QStringLiteral("%1 %2.%3")
			.arg(notes.completeBaseName(), QLatin1String(info.fileWord), QLatin1String(info.extension));
	return QDir(notes.absolutePath()).filePath(name);
}

} // namespace tallyhook
