#include "clips/recording-source.hpp"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace tallyhook {

namespace {

// The containers OBS records in that a clip is written back in, by the
// demuxer that reads them; the first muxer of a demuxer is the one used
// when the file's extension names none of them.
struct WritableContainer {
	const char *demuxer;
	const char *muxer;
	const char *word;
	bool chapters;
};

const WritableContainer writableContainers[] = {
	{"matroska,webm", "matroska", "mkv", true},
	{"matroska,webm", "webm", "webm", true},
	{"mov,mp4,m4a,3gp,3g2,mj2", "mp4", "mp4", true},
	{"mov,mp4,m4a,3gp,3g2,mj2", "mov", "mov", true},
	{"flv", "flv", "flv", false},
	{"mpegts", "mpegts", "ts", false},
};

bool isMov(const AVInputFormat *format)
{
	return std::strcmp(format->name, writableContainers[2].demuxer) == 0;
}

// "hls" for "hls", "mp3" for "mp3"; the mov family by its extension.
QString demuxerWord(const AVInputFormat *format, const QString &path)
{
	if (isMov(format))
		return QFileInfo(path).suffix().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0
			       ? QStringLiteral("mov")
			       : QStringLiteral("mp4");
	if (std::strcmp(format->name, writableContainers[0].demuxer) == 0)
		return QStringLiteral("mkv");
	if (std::strcmp(format->name, "mpegts") == 0)
		return QStringLiteral("ts");
	return QString::fromLatin1(format->name).section(QLatin1Char(','), 0, 0);
}

const WritableContainer *writableContainer(const AVInputFormat *format, const QString &path)
{
	const AVOutputFormat *guessed = av_guess_format(nullptr, QFile::encodeName(path).constData(), nullptr);
	const WritableContainer *first = nullptr;
	for (const WritableContainer &container : writableContainers) {
		if (std::strcmp(container.demuxer, format->name) != 0)
			continue;
		if (!first)
			first = &container;
		if (guessed && std::strcmp(guessed->name, container.muxer) == 0)
			return &container;
	}
	return first;
}

// What the file's bytes look like when FFmpeg cannot open it: the format,
// or null when its contents name none (the extension alone does not count).
const AVInputFormat *recognisedFormat(const QByteArray &url)
{
	AVIOContext *io = nullptr;
	if (avio_open(&io, url.constData(), AVIO_FLAG_READ) < 0)
		return nullptr;
	const AVInputFormat *format = nullptr;
	const int score = av_probe_input_buffer2(io, &format, url.constData(), nullptr, 0, 0);
	avio_closep(&io);
	return score > AVPROBE_SCORE_EXTENSION ? format : nullptr;
}

int findVideo(const AVFormatContext *input)
{
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		const AVStream *stream = input->streams[i];
		if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
		    !(stream->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)))
			return int(i);
	}
	return -1;
}

// The streams a clip takes: all but the demuxer's own helpers (an mp4's
// chapter track) and those the clip's container cannot hold.
void chooseStreams(Recording *recording)
{
	AVFormatContext *input = recording->input.get();
	const bool flv = std::strcmp(recording->muxer->name, "flv") == 0;
	const bool matroska = std::strcmp(recording->muxer->name, "matroska") == 0;
	bool flvAudio = false;
	int next = 0;
	recording->outputStream.assign(input->nb_streams, -1);
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		const AVStream *stream = input->streams[i];
		const AVCodecParameters *codec = stream->codecpar;
		if (stream->discard == AVDISCARD_ALL || (stream->disposition & AV_DISPOSITION_TIMED_THUMBNAILS))
			continue;
		bool held = codec->codec_id != AV_CODEC_ID_NONE &&
			    avformat_query_codec(recording->muxer, codec->codec_id, FF_COMPLIANCE_NORMAL) != 0;
		if (codec->codec_type == AVMEDIA_TYPE_ATTACHMENT)
			held = matroska;
		// FLV holds one video and one audio stream.
		if (flv && codec->codec_type == AVMEDIA_TYPE_VIDEO && int(i) != recording->video)
			held = false;
		if (flv && codec->codec_type == AVMEDIA_TYPE_AUDIO) {
			held = held && !flvAudio;
			flvAudio = true;
		}
		if (!held) {
			recording->streamsLeftOut.append(
				{int(i), QString::fromLatin1(avcodec_get_name(codec->codec_id))});
			continue;
		}
		recording->outputStream[i] = next++;
	}
}

bool isMatroska(const AVInputFormat *format)
{
	return std::strcmp(format->name, writableContainers[0].demuxer) == 0;
}

// An mkv's or mp4's headers tell every stream's codec and its parameters.
bool headersComplete(const AVFormatContext *input)
{
	if (!isMatroska(input->iformat) && !isMov(input->iformat))
		return false;
	for (unsigned i = 0; i < input->nb_streams; ++i) {
		const AVCodecParameters *codec = input->streams[i]->codecpar;
		if (codec->codec_id == AV_CODEC_ID_NONE ||
		    (codec->codec_type == AVMEDIA_TYPE_VIDEO && (codec->width <= 0 || codec->height <= 0)) ||
		    (codec->codec_type == AVMEDIA_TYPE_AUDIO &&
		     (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0)))
			return false;
	}
	return true;
}

// What the headers leave open (a transport stream's codecs, an flv's
// parameter sets) comes from the first packets, decoded on one thread.
// Decoding them costs memory (more than the cut itself): only when needed.
bool findStreamInfo(AVFormatContext *input)
{
	if (headersComplete(input))
		return true;
	std::vector<AVDictionary *> options(input->nb_streams, nullptr);
	for (AVDictionary *&streamOptions : options)
		av_dict_set(&streamOptions, "threads", "1", 0);
	const int result = avformat_find_stream_info(input, options.data());
	for (AVDictionary *&streamOptions : options)
		av_dict_free(&streamOptions);
	return result >= 0;
}

// Reads the first video packets for the first frame's time (in AV_TIME_BASE)
// when the container does not state it. An mkv keeps no decoding times, and
// its reader guesses them only after decoding, which the cut does not: they
// are made with the largest delay H.264 and HEVC allow (see clip-copy.cpp).
void readFirstFrames(Recording *recording)
{
	AVFormatContext *input = recording->input.get();
	const AVStream *stream = input->streams[recording->video];
	recording->zero = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
	recording->reorderDelay = isMatroska(input->iformat) ? maxReorderFrames : -1;
	if (stream->start_time != AV_NOPTS_VALUE) {
		recording->zero = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
		return;
	}
	const Packet packet(av_packet_alloc());
	for (int read = 0; packet && read < 1000 && av_read_frame(input, packet.get()) >= 0; ++read) {
		const int64_t pts = packet->stream_index == recording->video ? packet->pts : AV_NOPTS_VALUE;
		av_packet_unref(packet.get());
		if (pts != AV_NOPTS_VALUE) {
			recording->zero = av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q);
			return;
		}
	}
}

} // namespace

QByteArray fileUrl(const QString &path)
{
	return QByteArrayLiteral("file:") + QFile::encodeName(path);
}

int64_t Recording::streamTime(qint64 ms, int stream) const
{
	return av_rescale_q(zero + ms * 1000, AV_TIME_BASE_Q, input->streams[stream]->time_base);
}

qint64 Recording::recordingMs(int64_t time, int stream) const
{
	return (av_rescale_q(time, input->streams[stream]->time_base, AV_TIME_BASE_Q) - zero) / 1000;
}

ClipFailure openRecording(const QString &path, Recording *recording, WindowIo window, int64_t zero)
{
	const QFileInfo file(path);
	if (!file.exists())
		return clipFailure(ClipFailureKind::RecordingMissing, QString(), path, QString());
	const QByteArray url = fileUrl(path);
	AVFormatContext *opened = nullptr;
	if (window) {
		opened = avformat_alloc_context();
		if (opened) {
			opened->pb = window.get();
			opened->flags |= AVFMT_FLAG_CUSTOM_IO;
		}
		recording->window = std::move(window);
	}
	if (!file.isFile() || avformat_open_input(&opened, url.constData(), nullptr, nullptr) < 0) {
		const AVInputFormat *format = file.isFile() ? recognisedFormat(url) : nullptr;
		// The mp4 and mov of an OBS that stopped before it wrote their index.
		if (format && isMov(format))
			return clipFailure(ClipFailureKind::IndexMissing, QString(), path, demuxerWord(format, path));
		return clipFailure(ClipFailureKind::NotAVideo, QString(), path,
				   format ? demuxerWord(format, path) : QString());
	}
	recording->input.reset(opened);
	AVFormatContext *input = opened;
	const QString word = demuxerWord(input->iformat, path);
	if (!findStreamInfo(input) || (recording->video = findVideo(input)) < 0)
		return clipFailure(ClipFailureKind::NotAVideo, QString(), path, word);
	const WritableContainer *container = writableContainer(input->iformat, path);
	if (!container)
		return clipFailure(ClipFailureKind::ContainerNotWritable, QString(), path, word);
	recording->muxer = av_guess_format(container->muxer, nullptr, nullptr);
	if (!recording->muxer)
		return clipFailure(ClipFailureKind::ContainerNotWritable, QString(), path, word);
	// The times of the notes file are positions in the video, as a player
	// shows them: 0 at the first frame (an encoder's audio may begin a
	// little earlier).
	readFirstFrames(recording);
	if (zero != -1)
		recording->zero = zero;
	recording->container = QString::fromLatin1(container->word);
	recording->holdsChapters = container->chapters;
	recording->unfinished =
		isMatroska(input->iformat) &&
		(input->duration == AV_NOPTS_VALUE || input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
	chooseStreams(recording);
	return {};
}

} // namespace tallyhook
