#include "pictures/frame-reader.hpp"

#include "clips/av-handles.hpp"
#include "clips/mp4-fragments.hpp"
#include "clips/recording-source.hpp"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace tallyhook {

namespace {

struct CodecFreer {
	void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecFreer>;

struct FrameFreer {
	void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

struct ScalerFreer {
	void operator()(SwsContext *context) const { sws_freeContext(context); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

// Frames decoded past the seek point before the reader gives up: more than
// the keyframe interval OBS writes and a step back (40 s at 60 fps).
constexpr int frameLimit = 4000;
// A time this far after the last frame of a finished recording still shows
// the last frame.
constexpr qint64 lastFrameSlackMs = 1000;

PictureFailure failure(PictureFailureKind kind, const QString &detail = QString())
{
	return {kind, detail};
}

QString clockText(qint64 ms)
{
	const qint64 seconds = std::max<qint64>(0, ms) / 1000;
	return QStringLiteral("%1:%2:%3")
		.arg(seconds / 3600, 2, 10, QLatin1Char('0'))
		.arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
		.arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int swsColourSpace(AVColorSpace space)
{
	switch (space) {
	case AVCOL_SPC_BT709:
		return SWS_CS_ITU709;
	case AVCOL_SPC_BT2020_NCL:
	case AVCOL_SPC_BT2020_CL:
		return SWS_CS_BT2020;
	case AVCOL_SPC_SMPTE240M:
		return SWS_CS_SMPTE240M;
	default:
		return SWS_CS_ITU601;
	}
}

// The picture's size: about `pictureWidth` wide (never wider than the
// video), the video's shape as it is shown (its pixels' aspect), even sides.
void pictureSize(const AVFrame *frame, AVRational pixelAspect, int *width, int *height)
{
	double shownWidth = frame->width;
	if (pixelAspect.num > 0 && pixelAspect.den > 0)
		shownWidth = shownWidth * pixelAspect.num / pixelAspect.den;
	*width = std::max(2, (std::min(pictureWidth, int(shownWidth + 0.5)) / 2) * 2);
	*height = std::max(2, int(*width * frame->height / shownWidth / 2.0 + 0.5) * 2);
}

// OBS writes a Hybrid MP4 as fragments while it records and makes it a
// plain mp4 when it stops, and FFmpeg's reader gives a growing one the
// duration of its fragments so far. Fragments without the index that ends
// a finished fragmented mp4 (mfra, found through the mfro box at the very
// end) are still being written, or were left by a crash.
bool fragmentsStillWritten(const QString &path)
{
	if (!readableWhileWritten(path))
		return false;
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
		return true;
	return file.read(16).mid(4, 4) != QByteArrayLiteral("mfro");
}

int64_t shownTime(const AVFrame *frame)
{
	return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

} // namespace

struct FrameReader::State {
	QString path;
	InputContext input;
	CodecContext decoder;
	int video = -1;
	int64_t zero = 0; // the first frame's time, in the video stream's time base
	AVRational timeBase{1, 1000};
	AVRational rate{0, 1}; // frames per second, when known
	int64_t frameDuration = 0;
	bool growing = false; // still being written: no frame is known past the last one in the file
	Packet packet{av_packet_alloc()};
	Frame frame{av_frame_alloc()};
	Frame kept{av_frame_alloc()};

	enum class Outcome {
		Kept,         // `kept` is the frame shown at the target
		FirstTooLate, // the first frame decoded starts after the target; it is in `kept`
		NoFrame,      // nothing decoded from there
		Failed,
	};
	Outcome decodeAt(int64_t seekTo, int64_t target, bool fromStart, PictureFailure *result);
	int64_t nextFrameStart(int64_t shown) const;
	PictureFailure encode(const AVFrame *source, Picture *picture) const;
};

FrameReader::FrameReader() = default;
FrameReader::~FrameReader() = default;

QString FrameReader::path() const
{
	return state ? state->path : QString();
}

PictureFailure FrameReader::open(const QString &path)
{
	state.reset();
	const QFileInfo file(path);
	if (!file.exists())
		return failure(PictureFailureKind::RecordingMissing);
	auto opened = std::make_unique<State>();
	opened->path = path;
	const QByteArray url = fileUrl(path);
	AVFormatContext *input = nullptr;
	if (!file.isFile() || avformat_open_input(&input, url.constData(), nullptr, nullptr) < 0)
		return failure(PictureFailureKind::NotAVideo);
	opened->input.reset(input);
	std::vector<AVDictionary *> options(input->nb_streams, nullptr);
	for (AVDictionary *&streamOptions : options)
		av_dict_set(&streamOptions, "threads", "1", 0);
	const int found = avformat_find_stream_info(input, options.data());
	for (AVDictionary *&streamOptions : options)
		av_dict_free(&streamOptions);
	if (found < 0)
		return failure(PictureFailureKind::NotAVideo);
	const AVCodec *codec = nullptr;
	opened->video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	if (opened->video < 0) {
		if (opened->video == AVERROR_DECODER_NOT_FOUND) {
			const int any = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
			if (any >= 0)
				return failure(
					PictureFailureKind::Undecodable,
					QString::fromLatin1(avcodec_get_name(input->streams[any]->codecpar->codec_id)));
		}
		return failure(PictureFailureKind::NotAVideo);
	}
	AVStream *stream = input->streams[opened->video];
	const QString codecName = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
	for (unsigned i = 0; i < input->nb_streams; ++i)
		input->streams[i]->discard = int(i) == opened->video ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
	opened->decoder.reset(avcodec_alloc_context3(codec));
	AVCodecContext *decoder = opened->decoder.get();
	if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0)
		return failure(PictureFailureKind::Undecodable, codecName);
	// A few threads: one GOP of 8K is work, and OBS decodes on the rest.
	decoder->thread_count = std::clamp(QThread::idealThreadCount(), 1, 4);
	decoder->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
	decoder->pkt_timebase = stream->time_base;
	if (avcodec_open2(decoder, codec, nullptr) < 0)
		return failure(PictureFailureKind::Undecodable, codecName);
	opened->timeBase = stream->time_base;
	// An mkv gets its duration when OBS stops.
	opened->growing = input->duration == AV_NOPTS_VALUE || input->duration <= 0 ||
			  (QByteArray(input->iformat->name).startsWith("mov,") && fragmentsStillWritten(path));
	opened->zero = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
	const AVRational rate = av_guess_frame_rate(input, stream, nullptr);
	opened->rate = rate.num > 0 && rate.den > 0 ? rate : AVRational{0, 1};
	opened->frameDuration = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base) : 0;
	if (!opened->packet || !opened->frame || !opened->kept)
		return failure(PictureFailureKind::Undecodable, codecName);
	state = std::move(opened);
	return {};
}

// Decodes from the keyframe at or before `seekTo` (or from the file's first
// byte) and keeps the last frame shown at or before `target` in `kept`.
FrameReader::State::Outcome FrameReader::State::decodeAt(int64_t seekTo, int64_t target, bool fromStart,
							 PictureFailure *result)
{
	AVFormatContext *context = input.get();
	AVCodecContext *codec = decoder.get();
	av_frame_unref(kept.get());
	*result = {};
	const bool sought = fromStart ? (avformat_seek_file(context, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) >= 0 ||
					 av_seek_frame(context, video, INT64_MIN, AVSEEK_FLAG_BACKWARD) >= 0 ||
					 av_seek_frame(context, video, zero, AVSEEK_FLAG_BACKWARD) >= 0)
				      : av_seek_frame(context, video, seekTo, AVSEEK_FLAG_BACKWARD) >= 0;
	if (!sought)
		return Outcome::NoFrame;
	avcodec_flush_buffers(codec);
	bool keptAny = false;
	bool ended = false;
	bool draining = false;
	int decoded = 0;
	const QString codecName = QString::fromLatin1(avcodec_get_name(codec->codec_id));
	while (!ended) {
		if (!draining) {
			const int read = av_read_frame(context, packet.get());
			if (read < 0) {
				draining = true;
				avcodec_send_packet(codec, nullptr);
			} else {
				if (packet->stream_index == video)
					avcodec_send_packet(codec, packet.get()); // a broken packet is skipped
				av_packet_unref(packet.get());
			}
		}
		for (;;) {
			const int received = avcodec_receive_frame(codec, frame.get());
			if (received == AVERROR_EOF) {
				ended = true;
				break;
			}
			if (received < 0)
				break;
			const int64_t shown = shownTime(frame.get());
			if (shown == AV_NOPTS_VALUE) {
				av_frame_unref(frame.get());
				continue;
			}
			if (shown > target) {
				if (keptAny) {
					av_frame_unref(frame.get());
					return Outcome::Kept;
				}
				// Sought too late: kept in case no earlier frame exists.
				av_frame_move_ref(kept.get(), frame.get());
				return Outcome::FirstTooLate;
			}
			av_frame_unref(kept.get());
			av_frame_move_ref(kept.get(), frame.get());
			keptAny = true;
			if (++decoded > frameLimit) {
				*result = failure(PictureFailureKind::Undecodable, codecName);
				return Outcome::Failed;
			}
		}
	}
	if (!keptAny)
		return Outcome::NoFrame;
	const int64_t last = shownTime(kept.get());
	// In a file still being written, a time past its last frame's span is a
	// frame still to come, not the last one shown.
	const int64_t slack = av_rescale_q(lastFrameSlackMs, AVRational{1, 1000}, timeBase) + frameDuration;
	if (growing ? target >= nextFrameStart(last) : target - last > slack) {
		const qint64 lengthMs = av_rescale_q(last - zero + frameDuration, timeBase, AVRational{1, 1000});
		av_frame_unref(kept.get());
		*result = failure(PictureFailureKind::PastEnd, clockText(lengthMs));
		return Outcome::Failed;
	}
	return Outcome::Kept;
}

// Where the frame after the one shown at `shown` begins. OBS's frames come
// at a constant rate from a time 0 of their own, and a coarse time base
// rounds each frame's time (at 29.97 fps in an mkv's milliseconds they are
// 33 or 34 apart, at 59.94 fps 16 or 17): the frame's number at that rate
// gives the next one's time. A time off that grid gets one nominal frame.
int64_t FrameReader::State::nextFrameStart(int64_t shown) const
{
	if (rate.num <= 0)
		return shown + frameDuration;
	const AVRational period = av_inv_q(rate);
	const int64_t number = av_rescale_q(shown, timeBase, period);
	if (std::abs(av_rescale_q(number, period, timeBase) - shown) > 1)
		return shown + frameDuration;
	return std::max(shown + 1, av_rescale_q(number + 1, period, timeBase));
}

PictureFailure FrameReader::State::encode(const AVFrame *source, Picture *picture) const
{
	const QString codecName = QString::fromLatin1(avcodec_get_name(decoder->codec_id));
	if (source->width <= 0 || source->height <= 0)
		return failure(PictureFailureKind::Undecodable, codecName);
	int width = 0;
	int height = 0;
	const AVRational aspect = source->sample_aspect_ratio.num > 0
					  ? source->sample_aspect_ratio
					  : input->streams[video]->codecpar->sample_aspect_ratio;
	pictureSize(source, aspect, &width, &height);

	// The video's own colours (BT.709 for HD, its range) into JPEG's: BT.601, full range.
	const bool fullRange = source->color_range == AVCOL_RANGE_JPEG || source->format == AV_PIX_FMT_YUVJ420P ||
			       source->format == AV_PIX_FMT_YUVJ422P || source->format == AV_PIX_FMT_YUVJ444P;
	const Scaler scaler(sws_alloc_context());
	const Frame small(av_frame_alloc());
	if (!scaler || !small)
		return failure(PictureFailureKind::Undecodable, codecName);
	SwsContext *scale = scaler.get();
	av_opt_set_int(scale, "srcw", source->width, 0);
	av_opt_set_int(scale, "srch", source->height, 0);
	av_opt_set_int(scale, "src_format", source->format, 0);
	av_opt_set_int(scale, "src_range", fullRange ? 1 : 0, 0);
	av_opt_set_int(scale, "dstw", width, 0);
	av_opt_set_int(scale, "dsth", height, 0);
	av_opt_set_int(scale, "dst_format", AV_PIX_FMT_YUV420P, 0);
	av_opt_set_int(scale, "dst_range", 1, 0);
	av_opt_set_int(scale, "sws_flags", SWS_AREA | SWS_ACCURATE_RND, 0);
	if (sws_init_context(scale, nullptr, nullptr) < 0)
		return failure(PictureFailureKind::Undecodable, codecName);
	sws_setColorspaceDetails(scale, sws_getCoefficients(swsColourSpace(source->colorspace)), fullRange ? 1 : 0,
				 sws_getCoefficients(SWS_CS_ITU601), 1, 0, 1 << 16, 1 << 16);
	small->format = AV_PIX_FMT_YUV420P;
	small->color_range = AVCOL_RANGE_JPEG;
	small->width = width;
	small->height = height;
	if (av_frame_get_buffer(small.get(), 0) < 0 ||
	    sws_scale(scaler.get(), source->data, source->linesize, 0, source->height, small->data, small->linesize) !=
		    height)
		return failure(PictureFailureKind::Undecodable, codecName);

	const AVCodec *jpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
	const CodecContext encoder(jpeg ? avcodec_alloc_context3(jpeg) : nullptr);
	const Packet out(av_packet_alloc());
	if (!encoder || !out)
		return failure(PictureFailureKind::Undecodable, codecName);
	encoder->width = width;
	encoder->height = height;
	encoder->pix_fmt = AV_PIX_FMT_YUV420P;
	encoder->color_range = AVCOL_RANGE_JPEG;
	encoder->time_base = AVRational{1, 25};
	encoder->flags |= AV_CODEC_FLAG_QSCALE;
	encoder->global_quality = FF_QP2LAMBDA * 3;
	small->quality = encoder->global_quality;
	small->pict_type = AV_PICTURE_TYPE_I;
	if (avcodec_open2(encoder.get(), jpeg, nullptr) < 0 || avcodec_send_frame(encoder.get(), small.get()) < 0 ||
	    avcodec_receive_packet(encoder.get(), out.get()) < 0)
		return failure(PictureFailureKind::Undecodable, codecName);
	picture->jpeg = QByteArray(reinterpret_cast<const char *>(out->data), out->size);
	picture->width = width;
	picture->height = height;
	const int64_t shown = shownTime(source);
	picture->frameMs = av_rescale_q(shown - zero, timeBase, AVRational{1, 1000});
	return {};
}

PictureFailure FrameReader::read(qint64 ms, Picture *picture)
{
	*picture = Picture();
	if (!state)
		return failure(PictureFailureKind::NotAVideo);
	// Rounded down: in a time base coarser than 1 ms (an mp4's 1/30 s) the
	// frame that begins just after `ms` is not yet shown at `ms`.
	const auto inStream = [this](qint64 ms) {
		return state->zero + av_rescale_q_rnd(ms, AVRational{1, 1000}, state->timeBase, AV_ROUND_DOWN);
	};
	const int64_t target = inStream(std::max<qint64>(0, ms));
	// A seek can land after the time or on no keyframe (an index that is
	// coarse, or none, as in flv and ts): a little earlier then, and at
	// last from the start, where a time before the first frame shows it.
	PictureFailure result;
	State::Outcome outcome = State::Outcome::NoFrame;
	for (const qint64 back : {qint64(0), qint64(3000), qint64(10000), qint64(30000), qint64(-1)}) {
		if (back > 0 && ms - back < 0)
			continue;
		outcome = state->decodeAt(inStream(std::max<qint64>(0, ms - back)), target, back < 0, &result);
		if (outcome == State::Outcome::Kept || outcome == State::Outcome::Failed)
			break;
	}
	if (outcome == State::Outcome::NoFrame)
		result = failure(PictureFailureKind::Undecodable,
				 QString::fromLatin1(avcodec_get_name(state->decoder->codec_id)));
	if (result.failed())
		return result;
	result = state->encode(state->kept.get(), picture);
	av_frame_unref(state->kept.get());
	return result;
}

PictureFailure readPicture(const QString &path, qint64 ms, Picture *picture)
{
	FrameReader reader;
	const PictureFailure opened = reader.open(path);
	if (opened.failed()) {
		*picture = Picture();
		return opened;
	}
	return reader.read(ms, picture);
}

} // namespace tallyhook
