// A CMX 3600 edit decision list: one event per clip, laid one after the
// other from 01:00:00:00, with the recording as the source ("AX" reel and
// "FROM CLIP NAME"). Beside it, " markers": the marks inside the clips as
// DaVinci Resolve's timeline marker events (" |C:ResolveColor... |M:name
// |D:frames"), which its "Import > Timeline Markers from EDL" reads; in the
// timeline itself they would be edits overlapping the clips.
//
// Event numbers have three digits. Past 999 clips, or 999 marks in the
// clips of one file, the clips are split into timelines " 1", " 2", ...,
// each with its own markers file, numbered from 001 and starting at
// 01:00:00:00: each file is imported as a timeline of its own.

#include "export/cut-timeline.hpp"
#include "export/export-formats.hpp"

#include <QFileInfo>

#include <algorithm>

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

// The clips [firstClip, endClip) and their marks: one timeline file and its
// markers file.
struct EdlFilePair {
	size_t firstClip;
	size_t endClip;
	std::vector<const TimelineMark *> marks;
};

// Clips in timeline order go into a pair while it has fewer than 999 clips
// and its marks stay within 999; a single clip with more marks keeps the
// first 999 of them.
std::vector<EdlFilePair> splitIntoFiles(const CutTimeline &timeline, ExportResult *result)
{
	std::vector<std::vector<const TimelineMark *>> marksOfClip(timeline.clips.size());
	for (const TimelineMark &mark : timeline.marks) {
		const auto after =
			std::upper_bound(timeline.clips.begin(), timeline.clips.end(), mark.recordFrame,
					 [](qint64 frame, const TimelineClip &clip) { return frame < clip.recordIn; });
		marksOfClip[size_t(after - timeline.clips.begin()) - 1].push_back(&mark);
	}

	std::vector<EdlFilePair> pairs;
	for (size_t i = 0; i < timeline.clips.size(); ++i) {
		std::vector<const TimelineMark *> &marks = marksOfClip[i];
		std::stable_sort(marks.begin(), marks.end(), [](const TimelineMark *a, const TimelineMark *b) {
			return a->recordFrame < b->recordFrame;
		});
		const bool fits = !pairs.empty() && pairs.back().endClip - pairs.back().firstClip < edlEventLimit &&
				  pairs.back().marks.size() + marks.size() <= edlEventLimit;
		if (!fits)
			pairs.push_back({i, i, {}});
		EdlFilePair &pair = pairs.back();
		pair.endClip = i + 1;
		for (const TimelineMark *mark : marks) {
			if (pair.marks.size() < edlEventLimit)
				pair.marks.push_back(mark);
			else
				result->leaveOut(mark->marker.label, LeftOutReason::PastEventLimit);
		}
	}
	return pairs;
}

QString header(const QString &title)
{
	return QStringLiteral("TITLE: %1\r\nFCM: NON-DROP FRAME\r\n\r\n").arg(title);
}

} // namespace

ExportResult exportEdl(const Session &session, const ExportOptions &options)
{
	ExportResult result;
	const CutTimeline timeline = cutTimeline(session, options, &result);
	result.fail(cutFailure(session, timeline));
	if (!result.ok())
		return result;

	const qint64 rate = nominalRate(options);
	const qint64 hour = 3600 * rate;
	const QString clipName = oneLine(QFileInfo(session.recordingPath).fileName());
	const QString title = oneLine(QFileInfo(session.recordingPath).completeBaseName());
	const std::vector<EdlFilePair> pairs = splitIntoFiles(timeline, &result);
	const bool split = pairs.size() > 1;
	if (split)
		result.notes.append({ExportNoteKind::SplitIntoFiles, int(pairs.size()), {}});

	for (size_t p = 0; p < pairs.size(); ++p) {
		const EdlFilePair &pair = pairs[p];
		const QString number = split ? QStringLiteral(" %1").arg(p + 1) : QString();
		const qint64 shift = hour - timeline.clips[pair.firstClip].recordIn;

		QString clips = header(title + number);
		clips.reserve(int(pair.endClip - pair.firstClip) * 200 + 128);
		int event = 1;
		for (size_t i = pair.firstClip; i < pair.endClip; ++i) {
			const TimelineClip &clip = timeline.clips[i];
			const qint64 recordIn = shift + clip.recordIn;
			const qint64 recordOut = recordIn + clip.sourceOut - clip.sourceIn;
			clips += eventLine(event++, "AX", timecode(clip.sourceIn, rate), timecode(clip.sourceOut, rate),
					   timecode(recordIn, rate), timecode(recordOut, rate));
			clips += QStringLiteral("* FROM CLIP NAME: %1\r\n").arg(clipName);
			clips += QStringLiteral("* COMMENT: %1\r\n\r\n").arg(oneLine(clip.marker.title()));
		}

		// Written also when no mark falls in these clips, so that no
		// markers file of an earlier export is left beside the new timeline.
		QString marks = header(title + number);
		marks.reserve(int(pair.marks.size()) * 160 + 128);
		event = 1;
		for (const TimelineMark *mark : pair.marks) {
			const qint64 at = shift + mark->recordFrame;
			marks += eventLine(event++, "001", timecode(at, rate), timecode(at + 1, rate),
					   timecode(at, rate), timecode(at + 1, rate));
			marks += QStringLiteral(" |C:ResolveColorBlue |M:%1 |D:1\r\n\r\n")
					 .arg(oneLine(mark->marker.title()));
		}

		if (p == 0) {
			result.text = clips;
			result.nameSuffix = number;
		} else {
			result.moreFiles.append({number, clips});
		}
		result.moreFiles.append({number + QStringLiteral(" markers"), marks});
	}
	return result;
}

} // namespace tallyhook
