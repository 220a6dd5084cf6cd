#pragma once

// Owners of FFmpeg's objects, so that every way out of a function frees them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace tallyhook {

struct InputCloser {
	void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using InputContext = std::unique_ptr<AVFormatContext, InputCloser>;

// Closes the file (when it was opened) and frees the context.
struct OutputCloser {
	void operator()(AVFormatContext *context) const
	{
		if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
			avio_closep(&context->pb);
		avformat_free_context(context);
	}
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFreer {
	void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

} // namespace tallyhook
