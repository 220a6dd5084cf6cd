#pragma once

// The frame number a picture shows, read back from its planes: the test
// recordings' frames carry their number (luma 16 + (n mod 50) * 4, blue
// 64 + (n / 50) * 8, in video range), and a picture is JPEG (full range).
// Decoded with FFmpeg's JPEG decoder: through RGB the dark frames' blue
// would be clipped.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QByteArray>

#include <cmath>

namespace tallyhook {

// -1 when the bytes are no picture.
inline int shownFrameNumber(const QByteArray &jpeg)
{
	const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
	AVCodecContext *context = avcodec_alloc_context3(codec);
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	int number = -1;
	packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(jpeg.constData()));
	packet->size = int(jpeg.size());
	if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
	    avcodec_receive_frame(context, frame) == 0 && frame->width >= 4 && frame->height >= 4) {
		// The middle of the luma plane, the middle of the blue one.
		double y = 0;
		double cb = 0;
		int count = 0;
		for (int row = frame->height / 4; row < frame->height * 3 / 4; ++row) {
			for (int column = frame->width / 4; column < frame->width * 3 / 4; ++column) {
				y += frame->data[0][row * frame->linesize[0] + column];
				cb += frame->data[1][(row / 2) * frame->linesize[1] + column / 2];
				++count;
			}
		}
		y /= count;
		cb /= count;
		const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
		const double videoY = fullRange ? 16 + y * 219.0 / 255.0 : y;
		const double videoCb = fullRange ? 128 + (cb - 128) * 224.0 / 255.0 : cb;
		number = int(std::lround((videoCb - 64) / 8.0)) * 50 + int(std::lround((videoY - 16) / 4.0));
	}
	av_frame_free(&frame);
	packet->data = nullptr;
	packet->size = 0;
	av_packet_free(&packet);
	avcodec_free_context(&context);
	return number;
}

} // namespace tallyhook
