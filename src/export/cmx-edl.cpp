// A CMX 3600 edit decision list: one event per clip, laid one after the
// other from 01:00:00:00, with the recording as the source ("AX" reel and
// "FROM CLIP NAME"). The marks inside the clips follow as DaVinci Resolve's
// timeline marker events (" |C:ResolveColor... |M:name |D:frames"), which its
// "Import > Timeline Markers from EDL" reads.

#include "export/cut-timeline.hpp"
#include "export/export-formats.hpp"

#include <QFileInfo>

namespace tallyhook {

namespace {

qint64 nominalRate(const ExportOptions &options)
{
	return (options.frameRateNum + options.frameRateDen / 2) / options.frameRateDen;
}

// Non-drop-frame timecode: frames counted at the nominal whole rate.
QString timecode(qint64 frame, qint64 rate)
{
	const QLatin1Char zero('0');
	return QStringLiteral("%1:%2:%3:%4")
		.arg(frame / (3600 * rate), 2, 10, zero)
		.arg((frame / (60 * rate)) % 60, 2, 10, zero)
		.arg((frame / rate) % 60, 2, 10, zero)
		.arg(frame % rate, 2, 10, zero);
}

// A comment or marker name stays on its line and keeps the "|" fields apart.
QString oneLine(const QString &text)
{
	QString out = text;
	for (QChar &c : out) {
		if (c.unicode() < 0x20 || c == QLatin1Char('|'))
			c = QLatin1Char(' ');
	}
	return out;
}

QString eventLine(int number, const char *reel, const QString &sourceIn, const QString &sourceOut,
		  const QString &recordIn, const QString &recordOut)
{
	return QStringLiteral("%1  %2 V     C        %3 %4 %5 %6\r\n")
		.arg(number, 3, 10, QLatin1Char('0'))
		.arg(QLatin1String(reel), -8)
		.arg(sourceIn, sourceOut, recordIn, recordOut);
}

} // namespace

ExportResult exportEdl(const Session &session, const ExportOptions &options)
{
	ExportResult result;
	const CutTimeline timeline = cutTimeline(session, options, &result);
	result.failure = cutFailure(session, timeline);
	if (!result.ok())
		return result;

	const qint64 rate = nominalRate(options);
	const qint64 recordStart = 3600 * rate;
	const QString clipName = oneLine(QFileInfo(session.recordingPath).fileName());
	QString &out = result.text;
	out.reserve(int(timeline.clips.size() + timeline.marks.size()) * 200 + 128);
	out += QStringLiteral("TITLE: %1\r\n").arg(oneLine(QFileInfo(session.recordingPath).completeBaseName()));
	out += QLatin1String("FCM: NON-DROP FRAME\r\n\r\n");

	int number = 1;
	for (const TimelineClip &clip : timeline.clips) {
		const qint64 recordIn = recordStart + clip.recordIn;
		const qint64 recordOut = recordIn + clip.sourceOut - clip.sourceIn;
		out += eventLine(number++, "AX", timecode(clip.sourceIn, rate), timecode(clip.sourceOut, rate),
				 timecode(recordIn, rate), timecode(recordOut, rate));
		out += QStringLiteral("* FROM CLIP NAME: %1\r\n").arg(clipName);
		out += QStringLiteral("* COMMENT: %1\r\n\r\n").arg(oneLine(clip.marker.title()));
	}
	for (const TimelineMark &mark : timeline.marks) {
		const qint64 at = recordStart + mark.recordFrame;
		out += eventLine(number++, "001", timecode(at, rate), timecode(at + 1, rate), timecode(at, rate),
				 timecode(at + 1, rate));
		out += QStringLiteral(" |C:ResolveColorBlue |M:%1 |D:1\r\n\r\n").arg(oneLine(mark.marker.title()));
	}
	return result;
}

} // namespace tallyhook
