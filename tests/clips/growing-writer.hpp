#pragma once

// A recording that grows while it is cut, as OBS writes one: the packets of
// a finished recording (tests/clips/recording-maker.hpp: each frame shows
// its number) written again by FFmpeg's muxer, as far as asked, each flushed
// to the file at once.

#include "clips/av-handles.hpp"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <vector>

namespace tallyhook {

class GrowingWriter {
public:
	// `muxer` "matroska" or "mp4"; `options` the muxer's ("movflags=...").
	GrowingWriter(const QString &source, const QString &path, const char *muxer, const char *options = nullptr)
	{
		AVFormatContext *in = nullptr;
		if (avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
			return;
		input.reset(in);
		if (avformat_find_stream_info(in, nullptr) < 0)
			return;
		AVFormatContext *out = nullptr;
		if (avformat_alloc_output_context2(&out, nullptr, muxer, nullptr) < 0)
			return;
		output.reset(out);
		for (unsigned i = 0; i < in->nb_streams; ++i) {
			AVStream *stream = avformat_new_stream(out, nullptr);
			avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
			stream->codecpar->codec_tag = 0;
			stream->time_base = in->streams[i]->time_base;
			stream->avg_frame_rate = in->streams[i]->avg_frame_rate;
		}
		AVDictionary *settings = nullptr;
		if (options)
			av_dict_parse_string(&settings, options, "=", ":", 0);
		if (avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) >= 0 &&
		    avformat_write_header(out, &settings) >= 0)
			opened = true;
		av_dict_free(&settings);
	}

	bool ok() const { return opened; }

	// Writes the packets up to `seconds` of the source (in file order) and
	// flushes them to the file; false when the source has no more.
	bool writeUntil(double seconds)
	{
		const Packet packet(av_packet_alloc());
		for (;;) {
			if (pending.empty()) {
				if (av_read_frame(input.get(), packet.get()) < 0)
					return false;
				pending.emplace_back(av_packet_clone(packet.get()));
				av_packet_unref(packet.get());
			}
			AVPacket *next = pending.front().get();
			const AVStream *from = input->streams[next->stream_index];
			const int64_t time = next->dts != AV_NOPTS_VALUE ? next->dts : next->pts;
			if (time != AV_NOPTS_VALUE && time * av_q2d(from->time_base) >= seconds) {
				avio_flush(output->pb);
				return true;
			}
			av_packet_rescale_ts(next, from->time_base, output->streams[next->stream_index]->time_base);
			next->pos = -1;
			av_write_frame(output.get(), next);
			avio_flush(output->pb);
			pending.erase(pending.begin());
		}
	}

	void finish()
	{
		writeUntil(1e9);
		av_write_trailer(output.get());
		avio_flush(output->pb);
	}

private:
	InputContext input;
	OutputContext output;
	std::vector<Packet> pending;
	bool opened = false;
};

// The number each decoded frame of `path` shows (recording-maker's frames).
inline QList<int> frameNumbers(const QString &path)
{
	QProcess process;
	process.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-vf", "crop=2:2:31:31",
				 "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
	process.waitForFinished(120000);
	const QByteArray raw = process.readAllStandardOutput();
	QList<int> numbers;
	for (int i = 0; i + 6 <= raw.size(); i += 6) {
		const int y = uint8_t(raw[i]);
		const int u = uint8_t(raw[i + 4]);
		numbers.append(qRound((y - 16) / 4.0) + 50 * qRound((u - 64) / 8.0));
	}
	return numbers;
}

} // namespace tallyhook
