#include "clips/clip-copy.hpp"

#include <QByteArray>

extern "C" {
#include <libavcodec/version.h>
}

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tallyhook {

namespace {

// A buffered write fails with the error of the write() under it.
ClipFailureKind writeFailure(int error)
{
	return error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) ? ClipFailureKind::DiskFull
								    : ClipFailureKind::WriteFailed;
}

QString errorText(int error)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(error, text, sizeof text);
	return QString::fromUtf8(text);
}

// The recording's codec tag when the clip's container knows it for that
// codec, or none (the muxer picks its own).
unsigned int keptCodecTag(const AVOutputFormat *muxer, const AVCodecParameters *codec)
{
	unsigned int tag = codec->codec_tag;
	unsigned int own = 0;
	if (!tag || !muxer->codec_tag || av_codec_get_id(muxer->codec_tag, tag) == codec->codec_id ||
	    !av_codec_get_tag2(muxer->codec_tag, codec->codec_id, &own))
		return tag;
	return 0;
}

bool addStreams(const Recording &recording, AVFormatContext *output)
{
	const AVFormatContext *input = recording.input.get();
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		if (recording.outputStream[i] < 0)
			continue;
		const AVStream *from = input->streams[i];
		AVStream *to = avformat_new_stream(output, nullptr);
		if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0)
			return false;
		to->codecpar->codec_tag = keptCodecTag(output->oformat, from->codecpar);
		to->time_base = from->time_base;
		to->avg_frame_rate = from->avg_frame_rate;
		to->r_frame_rate = from->r_frame_rate;
		to->sample_aspect_ratio = from->sample_aspect_ratio;
		to->disposition = from->disposition;
		if (av_dict_copy(&to->metadata, from->metadata, 0) < 0)
			return false;
#if LIBAVCODEC_VERSION_INT < AV_VERSION_INT(60, 30, 100)
		// Before FFmpeg 6.1 a stream's side data (display matrix, HDR
		// metadata) stands beside its codec parameters; since then it is
		// part of them, and avcodec_parameters_copy copies it.
		for (int s = 0; s < from->nb_side_data; ++s) {
			const AVPacketSideData &data = from->side_data[s];
			uint8_t *copy = av_stream_new_side_data(to, data.type, data.size);
			if (!copy)
				return false;
			std::memcpy(copy, data.data, data.size);
		}
#endif
	}
	return av_dict_copy(&output->metadata, input->metadata, 0) >= 0;
}

// The marks inside the clip, from the file's start (the keyframe); each
// ends where the next begins, the last at the clip's end. Before the first
// mark a chapter named after the clip: an mp4 reader puts the first chapter
// at 0 whatever its time.
bool addChapters(const ClipCut &cut, qint64 fileStartMs, AVFormatContext *output)
{
	QList<ClipChapter> marks = cut.chapters;
	if (marks.isEmpty())
		return true;
	if (marks.first().startMs > fileStartMs)
		marks.prepend({fileStartMs, cut.title});
	const int count = int(marks.size());
	output->chapters = static_cast<AVChapter **>(av_calloc(count, sizeof(AVChapter *)));
	if (!output->chapters)
		return false;
	const qint64 length = cut.endMs - fileStartMs;
	for (int i = 0; i < count; ++i) {
		AVChapter *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
		if (!chapter)
			return false;
		output->chapters[output->nb_chapters++] = chapter;
		chapter->id = i + 1;
		chapter->time_base = AVRational{1, 1000};
		chapter->start = qBound<qint64>(0, marks.at(i).startMs - fileStartMs, length);
		chapter->end = i + 1 < count
				       ? qBound<qint64>(chapter->start, marks.at(i + 1).startMs - fileStartMs, length)
				       : length;
		if (av_dict_set(&chapter->metadata, "title", marks.at(i).title.toUtf8().constData(), 0) < 0)
			return false;
	}
	return true;
}

// Where the copy stands, per stream of the recording.
struct StreamCut {
	int64_t from = 0; // the keyframe's time in this stream's time base
	int64_t to = 0;   // END in this stream's time base; video: just after the frame at END
	bool done = false;
};

constexpr int maxReorder = maxReorderFrames;

// Decoding times made from the presentation times, as FFmpeg's muxers make
// them: each the smallest of the last `delay` + 1 times shown. They grow and
// never pass the frame's own time as long as no frame is shown more than
// `delay` frames after it is decoded.
class DecodingTimes {
public:
	explicit DecodingTimes(int delay) : delay(qBound(0, delay, maxDelay)) {}

	int64_t next(int64_t pts, int64_t duration)
	{
		if (pts == AV_NOPTS_VALUE)
			return AV_NOPTS_VALUE;
		if (!started) {
			for (int i = 1; i <= delay; ++i)
				times[i] = pts + (i - delay - 1) * qMax<int64_t>(duration, 1);
			started = true;
		}
		times[0] = pts;
		for (int i = 0; i < delay && times[i] > times[i + 1]; ++i)
			std::swap(times[i], times[i + 1]);
		return times[0];
	}

private:
	static constexpr int maxDelay = maxReorder;
	int delay;
	bool started = false;
	int64_t times[maxDelay + 1] = {};
};

enum class Take {
	Skip,
	Write,
	Hold,
};

class Copier {
public:
	Copier(Recording &recording, const ClipCut &cut, const ClipStart &start, ClipProgress &progress)
		: recording(recording), input(recording.input.get()), cut(cut), start(start), progress(progress)
	{
	}

	ClipCopy run(const QString &path);

private:
	Recording &recording;
	AVFormatContext *input;
	const ClipCut &cut;
	const ClipStart &start;
	ClipProgress &progress;
	ClipCopy result;
	std::vector<StreamCut> streams;
	bool videoStarted = false;
	int64_t videoEnd = AV_NOPTS_VALUE; // the end of the last video frame written
	DecodingTimes decodingTimes{recording.reorderDelay};
	qint64 added = 0;

	int openFile(AVFormatContext *output, const QString &path);
	int copyPackets(AVFormatContext *output);
	// Video frames after the one at END, written only when a frame up to
	// END that needs them follows.
	std::vector<Packet> held;
	// Up to the decoding times' delay past END, and a few more.
	static const size_t maxHeld = 2 * maxReorder + 4;

	Take take(const AVPacket *packet);
	int write(AVFormatContext *output, AVPacket *packet);
	void count(qint64 bytes);
};

void Copier::count(qint64 bytes)
{
	bytes = qMin(bytes, start.bytes - added);
	if (bytes > 0) {
		progress.add(bytes);
		added += bytes;
	}
}

// Whether a packet of the recording belongs to the clip; notes which
// streams have passed END.
Take Copier::take(const AVPacket *packet)
{
	const int index = packet->stream_index;
	if (index < 0 || index >= int(streams.size()) || recording.outputStream[size_t(index)] < 0)
		return Take::Skip;
	StreamCut &stream = streams[size_t(index)];
	if (index == recording.video) {
		// From the keyframe on, in decoding order, until the decoding
		// passes END: the frames up to the one at END and the later ones
		// they need.
		const int64_t pts = packet->pts;
		if (!videoStarted) {
			videoStarted = (packet->flags & AV_PKT_FLAG_KEY) && pts != AV_NOPTS_VALUE && pts >= stream.from;
			if (!videoStarted)
				return Take::Skip;
		}
		const int64_t time = decodingTime(packet);
		// Past END in decoding order; the first few may still show between
		// two frames written (see the end of copyPackets).
		if (stream.done || (time != AV_NOPTS_VALUE && time >= stream.to)) {
			stream.done = true;
			return held.size() < maxHeld ? Take::Hold : Take::Skip;
		}
		// Frames before the keyframe (an open GOP's) need the GOP before it.
		if (pts != AV_NOPTS_VALUE && pts < stream.from)
			return Take::Skip;
		return pts != AV_NOPTS_VALUE && pts >= stream.to ? Take::Hold : Take::Write;
	}
	const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
	if (time == AV_NOPTS_VALUE)
		return videoStarted && !streams[size_t(recording.video)].done ? Take::Write : Take::Skip;
	if (time >= stream.to)
		stream.done = true;
	return time >= stream.from && time < stream.to ? Take::Write : Take::Skip;
}

int Copier::copyPackets(AVFormatContext *output)
{
	const Packet packet(av_packet_alloc());
	if (!packet)
		return AVERROR(ENOMEM);
	AVStream *video = input->streams[recording.video];
	const StreamCut &videoCut = streams[size_t(recording.video)];
	// Past END in every stream, or a few seconds past it in any (a stream
	// that ended earlier, or one that has a packet only now and then).
	const int64_t stopAt = recording.streamTime(cut.endMs + 5000, recording.video);
	for (;;) {
		if (progress.cancelled()) {
			result.failure = ClipFailureKind::Cancelled;
			return 0;
		}
		const int read = av_read_frame(input, packet.get());
		if (read >= 0 && packet->stream_index == recording.video && recording.reorderDelay >= 0)
			packet->dts = decodingTimes.next(packet->pts, packet->duration);
		if (read < 0) {
			result.readBroken = read != AVERROR_EOF;
			result.endCutShort = !videoCut.done;
			break;
		}
		const AVStream *from = input->streams[packet->stream_index];
		const int64_t time = decodingTime(packet.get());
		const bool past =
			time != AV_NOPTS_VALUE && av_compare_ts(time, from->time_base, stopAt, video->time_base) >= 0;
		const Take taken = take(packet.get());
		if (taken == Take::Hold) {
			held.emplace_back(av_packet_alloc());
			if (!held.back())
				return AVERROR(ENOMEM);
			av_packet_move_ref(held.back().get(), packet.get());
			continue;
		}
		if (taken == Take::Skip) {
			av_packet_unref(packet.get());
			bool allDone = true;
			for (size_t i = 0; i < streams.size(); ++i)
				allDone = allDone && (streams[i].done || recording.outputStream[i] < 0);
			if (allDone || (past && videoCut.done))
				break;
			continue;
		}
		if (packet->stream_index == recording.video) {
			for (Packet &needed : held) {
				const int written = write(output, needed.get());
				if (written < 0)
					return written;
			}
			held.clear();
		}
		const int written = write(output, packet.get());
		if (written < 0)
			return written;
	}
	// Frames after the one at END that show between two frames written (a
	// B-frame before a later frame that one up to END needed): no gap at
	// the end.
	const int64_t lastShown = videoEnd;
	for (Packet &between : held) {
		if (between->pts == AV_NOPTS_VALUE || between->pts >= lastShown)
			break;
		const int written = write(output, between.get());
		if (written < 0)
			return written;
	}
	result.endMs = videoEnd == AV_NOPTS_VALUE ? start.keyframeMs : recording.recordingMs(videoEnd, recording.video);
	return 0;
}

// Shifted by the keyframe's time, into the clip's stream; takes the
// packet's reference, also on failure.
int Copier::write(AVFormatContext *output, AVPacket *packet)
{
	const int index = packet->stream_index;
	const AVStream *from = input->streams[index];
	if (index == recording.video && packet->pts != AV_NOPTS_VALUE)
		videoEnd = qMax<int64_t>(videoEnd == AV_NOPTS_VALUE ? packet->pts : videoEnd,
					 packet->pts + packet->duration);
	const int64_t shift = streams[size_t(index)].from;
	if (packet->pts != AV_NOPTS_VALUE)
		packet->pts -= shift;
	if (packet->dts != AV_NOPTS_VALUE)
		packet->dts -= shift;
	AVStream *to = output->streams[recording.outputStream[size_t(index)]];
	av_packet_rescale_ts(packet, from->time_base, to->time_base);
	packet->stream_index = to->index;
	packet->pos = -1;
	const qint64 size = packet->size;
	const int64_t pts = packet->pts;
	const int64_t dts = packet->dts;
	const int written = av_interleaved_write_frame(output, packet);
	if (written >= 0) {
		count(size);
	} else if (!output->pb->error) {
		// The muxer refused the packet (its times, its contents): the disk
		// did not fail.
		result.refusal = QStringLiteral("%1 (stream %2, pts %3, dts %4)")
					 .arg(errorText(written))
					 .arg(index)
					 .arg(pts == AV_NOPTS_VALUE ? QStringLiteral("none") : QString::number(pts))
					 .arg(dts == AV_NOPTS_VALUE ? QStringLiteral("none") : QString::number(dts));
	}
	return written;
}

int Copier::openFile(AVFormatContext *output, const QString &path)
{
	const int opened = avio_open(&output->pb, fileUrl(path).constData(), AVIO_FLAG_WRITE);
	if (opened < 0)
		return opened;
	// The recording is interleaved already: a stream that pauses holds
	// back at most this much of the others, whatever the bitrate.
	output->max_interleave_delta = AV_TIME_BASE / 10;
	const int header = avformat_write_header(output, nullptr);
	if (header < 0 && !output->pb->error)
		result.refusal = errorText(header) + QStringLiteral(" (the file's header)");
	return header;
}

ClipCopy Copier::run(const QString &path)
{
	AVFormatContext *allocated = nullptr;
	if (avformat_alloc_output_context2(&allocated, recording.muxer, nullptr, nullptr) < 0 || !allocated) {
		result.failure = ClipFailureKind::WriteFailed;
		return result;
	}
	OutputContext output(allocated);
	const bool chapters = recording.holdsChapters;
	if (!addStreams(recording, output.get()) || (chapters && !addChapters(cut, start.keyframeMs, output.get()))) {
		result.failure = ClipFailureKind::WriteFailed;
		return result;
	}
	if (!chapters)
		result.chaptersNotHeld = int(cut.chapters.size());

	const AVStream *video = input->streams[recording.video];
	streams.resize(input->nb_streams);
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		const AVRational base = input->streams[i]->time_base;
		streams[i].from = av_rescale_q(start.keyframe, video->time_base, base);
		streams[i].to = recording.streamTime(cut.endMs, int(i));
	}
	// The clip ends with the frame on screen at END. END is that frame's
	// time truncated to whole milliseconds, and the recording keeps it
	// rounded to its time base: the frame may start up to 1 ms after END.
	streams[size_t(recording.video)].to = recording.streamTime(cut.endMs + 1, recording.video) + 1;

	// A clip cut after the recording's start holds none of the encoder's
	// priming samples: with the recording's padding (Matroska's CodecDelay
	// since FFmpeg 7) players would drop as many of its first real samples.
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		const AVStream *from = input->streams[i];
		if (recording.outputStream[i] >= 0 && from->codecpar->initial_padding > 0 &&
		    (from->start_time == AV_NOPTS_VALUE || streams[i].from > from->start_time))
			output->streams[recording.outputStream[i]]->codecpar->initial_padding = 0;
	}

	int status = openFile(output.get(), path);
	if (status >= 0) {
		if (av_seek_frame(input, recording.video, start.seekTime, AVSEEK_FLAG_BACKWARD) < 0)
			av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
		status = copyPackets(output.get());
	}
	if (result.failure == ClipFailureKind::Cancelled)
		return result;
	if (status >= 0)
		status = av_write_trailer(output.get());
	if (status >= 0) {
		avio_flush(output->pb);
		status = output->pb->error;
	}
	if (status >= 0)
		status = avio_closep(&output->pb);
	if (status < 0) {
		result.failure = result.refusal.isEmpty() ? writeFailure(status) : ClipFailureKind::MuxerRefused;
		return result;
	}
	count(start.bytes);
	return result;
}

} // namespace

ClipCopy copyClip(Recording &recording, const ClipCut &cut, const ClipStart &start, const QString &path,
		  ClipProgress &progress)
{
	return Copier(recording, cut, start, progress).run(path);
}

} // namespace tallyhook
