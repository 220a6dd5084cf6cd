#include "clips/clip-start.hpp"

#include <QFileInfo>

namespace tallyhook {

namespace {

enum class Read {
	Packet,
	End,
	Broken, // the recording cannot be read further (cut short)
};

Read readPacket(AVFormatContext *input, AVPacket *packet)
{
	const int result = av_read_frame(input, packet);
	if (result >= 0)
		return Read::Packet;
	return result == AVERROR_EOF ? Read::End : Read::Broken;
}

// Seeks to the video keyframe at or before `time`; when the container
// cannot, to the recording's first byte.
void seekBefore(AVFormatContext *input, int video, int64_t time)
{
	if (av_seek_frame(input, video, time, AVSEEK_FLAG_BACKWARD) < 0)
		av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
}

struct Found {
	bool atOrBefore = false;
	int64_t time = 0;
	int64_t position = -1;
	bool after = false; // the first keyframe after the target
	int64_t afterTime = 0;
	int64_t afterPosition = -1;
	bool reached = false; // a frame at or after the target was seen: the video goes on that far
	bool broken = false;
};

// Reads on from where the last seek landed until the video's decoding
// order passes `target`, and notes the keyframes around it.
Found scanKeyframes(AVFormatContext *input, int video, int64_t target, AVPacket *packet)
{
	Found found;
	for (;;) {
		const Read read = readPacket(input, packet);
		if (read != Read::Packet) {
			found.broken = read == Read::Broken;
			return found;
		}
		const bool isVideo = packet->stream_index == video;
		const bool key = packet->flags & AV_PKT_FLAG_KEY;
		const int64_t pts = packet->pts;
		const int64_t time = decodingTime(packet);
		const int64_t position = packet->pos;
		const int64_t end = pts != AV_NOPTS_VALUE ? pts + qMax<int64_t>(packet->duration, 1) : AV_NOPTS_VALUE;
		av_packet_unref(packet);
		if (!isVideo || time == AV_NOPTS_VALUE)
			continue;
		found.reached = found.reached || (end != AV_NOPTS_VALUE && end > target);
		if (key && pts != AV_NOPTS_VALUE) {
			if (pts <= target) {
				found.atOrBefore = true;
				found.time = pts;
				found.position = position;
			} else if (!found.after) {
				found.after = true;
				found.afterTime = pts;
				found.afterPosition = position;
			}
		}
		// No later packet shows a frame at or before the target.
		if (time > target && found.after)
			return found;
		if (time > target && found.atOrBefore)
			return found;
	}
}

// The file position of the first packet at or after `time`, as the
// container's index finds it; -1 when it does not tell.
int64_t positionAt(AVFormatContext *input, int video, int64_t time, AVPacket *packet, bool *broken)
{
	seekBefore(input, video, time);
	for (;;) {
		const Read read = readPacket(input, packet);
		if (read != Read::Packet) {
			*broken = *broken || read == Read::Broken;
			return read == Read::End ? avio_size(input->pb) : -1;
		}
		const int64_t position = packet->pos;
		const bool isVideo = packet->stream_index == video;
		av_packet_unref(packet);
		if (isVideo && position >= 0)
			return position;
	}
}

} // namespace

ClipStart findClipStart(Recording &recording, qint64 startMs, qint64 endMs)
{
	AVFormatContext *input = recording.input.get();
	const int video = recording.video;
	const AVStream *stream = input->streams[video];
	const Packet packet(av_packet_alloc());
	ClipStart start;
	if (!packet)
		return start;

	// The index finds a keyframe at or before START in most containers; a
	// transport stream has none and lands anywhere, so look further back
	// until one is found or the recording's start is passed.
	const int64_t target = recording.streamTime(startMs, video);
	const int64_t step = av_rescale_q(2, AVRational{1, 1}, stream->time_base);
	const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
	Found found;
	for (int64_t back = 0;; back = back ? back * 2 : step) {
		start.seekTime = target - back;
		seekBefore(input, video, start.seekTime);
		found = scanKeyframes(input, video, target, packet.get());
		start.readBroken = start.readBroken || found.broken;
		if (found.atOrBefore || target - back < first)
			break;
	}
	// A START past the last frame: nothing of the clip was recorded.
	if (!found.reached || (!found.atOrBefore && !found.after))
		return start;
	start.found = true;
	start.keyframe = found.atOrBefore ? found.time : found.afterTime;
	start.keyframeMs = recording.recordingMs(start.keyframe, video);
	const int64_t from = found.atOrBefore ? found.position : found.afterPosition;

	// For the progress: the bytes between the keyframe and END, or when
	// the container gives no positions a share of the file by time.
	const int64_t to =
		positionAt(input, video, recording.streamTime(endMs, video), packet.get(), &start.readBroken);
	if (from >= 0 && to > from) {
		start.bytes = to - from;
	} else {
		const int64_t size = avio_size(input->pb);
		const int64_t length = input->duration > 0 ? input->duration / 1000 : 0;
		start.bytes = length > 0 && size > 0 ? size * qMax<qint64>(endMs - start.keyframeMs, 0) / length : 0;
	}
	return start;
}

} // namespace tallyhook
