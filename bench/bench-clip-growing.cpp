// One clip cut from an mkv of more than 5 GB that is still growing, as OBS
// writes one: 10 s and 60 s clips near the start and near the end of what is
// written, while a writer keeps appending (about 8 Mbit/s). For each: the
// time from END being on disk to the clip renamed into place, the bytes the
// process read (/proc/self/io), the resident memory's growth, beside the time
// to read the clip's own bytes from the recording.
//
//   tallyhook-bench-clip-growing SEGMENT.mkv WORK_FOLDER [GB [mp4]]
//
// With "mp4" the growing recording is a fragmented mp4 (as OBS's Hybrid MP4).
//
// SEGMENT.mkv: a short recording repeated to make the large one (see
// bench/clip-growing-bench.sh); the large one is made in WORK_FOLDER.

#include "clips/av-handles.hpp"
#include "clips/cut-one-clip.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace tallyhook;

namespace {

qint64 procValue(const char *file, const char *key)
{
	QFile status(QString::fromLatin1(file));
	if (!status.open(QIODevice::ReadOnly))
		return -1;
	for (const QByteArray &line : status.readAll().split('\n'))
		if (line.startsWith(key))
			return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
	return -1;
}

// The segment's packets in memory, written again and again with their
// times moved on: a long recording without reading the segment anew.
class LoopWriter {
public:
	bool open(const QString &segment, const QString &path, bool fragmentedMp4)
	{
		AVFormatContext *in = nullptr;
		if (avformat_open_input(&in, QFile::encodeName(segment).constData(), nullptr, nullptr) < 0)
			return false;
		input.reset(in);
		AVFormatContext *out = nullptr;
		avformat_alloc_output_context2(&out, nullptr, fragmentedMp4 ? "mp4" : "matroska", nullptr);
		output.reset(out);
		for (unsigned i = 0; i < in->nb_streams; ++i) {
			AVStream *stream = avformat_new_stream(out, nullptr);
			avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
			stream->codecpar->codec_tag = 0;
			stream->time_base = in->streams[i]->time_base;
		}
		const Packet packet(av_packet_alloc());
		while (av_read_frame(in, packet.get()) >= 0) {
			packets.emplace_back(av_packet_clone(packet.get()));
			av_packet_unref(packet.get());
			length = qMax(length, packets.back()->pts + packets.back()->duration);
		}
		AVDictionary *options = nullptr;
		if (fragmentedMp4)
			av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
		const bool opened = avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) >= 0 &&
				    avformat_write_header(out, &options) >= 0;
		av_dict_free(&options);
		return opened;
	}

	// Appends whole segments until the file holds `bytes`; `pace` bytes a
	// second at most (0: as fast as it goes).
	void writeTo(qint64 bytes, qint64 pace, const std::atomic<bool> *stop = nullptr)
	{
		QElapsedTimer clock;
		clock.start();
		const qint64 from = written();
		while (written() < bytes && !(stop && stop->load())) {
			for (const Packet &source : packets) {
				const Packet packet(av_packet_clone(source.get()));
				const AVRational base = input->streams[packet->stream_index]->time_base;
				const int64_t shift = av_rescale_q(loops * length, input->streams[0]->time_base, base);
				packet->pts += shift;
				if (packet->dts != AV_NOPTS_VALUE)
					packet->dts += shift;
				av_packet_rescale_ts(packet.get(), base,
						     output->streams[packet->stream_index]->time_base);
				av_write_frame(output.get(), packet.get());
				if (pace > 0)
					while ((written() - from) * 1000 > pace * qMax<qint64>(clock.elapsed(), 1))
						std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
			avio_flush(output->pb);
			++loops;
		}
	}

	qint64 written() const { return avio_tell(output->pb); }
	// Seconds written (whole segments).
	double seconds() const { return double(loops) * length * av_q2d(input->streams[0]->time_base); }

	void finish() { av_write_trailer(output.get()); }

private:
	InputContext input;
	OutputContext output;
	std::vector<Packet> packets;
	int64_t length = 0;
	int64_t loops = 0;
};

// Out of the page cache: the next read comes from the disk. Only this
// file's pages, not the machine's.
void dropCache(const QString &path)
{
	const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
	fdatasync(fd);
	posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
	::close(fd);
}

double readSeconds(const QString &path, qint64 offset, qint64 bytes)
{
	const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
	std::vector<char> buffer(1 << 20);
	QElapsedTimer clock;
	clock.start();
	for (qint64 done = 0; done < bytes;) {
		const ssize_t got = pread(fd, buffer.data(), size_t(qMin<qint64>(bytes - done, qint64(buffer.size()))),
					  offset + done);
		if (got <= 0)
			break;
		done += got;
	}
	::close(fd);
	return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 3) {
		std::fprintf(stderr, "usage: %s SEGMENT.mkv WORK_FOLDER [GB]\n", argv[0]);
		return 2;
	}
	av_log_set_level(AV_LOG_QUIET);
	const QString work = QString::fromLocal8Bit(argv[2]);
	const qint64 target = qint64((argc > 3 ? atof(argv[3]) : 5.2) * 1e9);
	const bool fragmentedMp4 = argc > 4 && qstrcmp(argv[4], "mp4") == 0;
	const QString extension = fragmentedMp4 ? QStringLiteral("mp4") : QStringLiteral("mkv");
	const QString recording = QDir(work).filePath("growing." + extension);
	LoopWriter writer;
	if (!writer.open(QString::fromLocal8Bit(argv[1]), recording, fragmentedMp4)) {
		std::fprintf(stderr, "cannot write %s\n", qPrintable(recording));
		return 1;
	}
	std::fprintf(stderr, "Writing %.1f GB ...\n", double(target) / 1e9);
	writer.writeTo(target, 0);
	const double writtenSeconds = writer.seconds();
	const qint64 writtenBytes = writer.written();
	std::printf("recording: %s, %.2f GB, %.0f s written (still growing)\n", qPrintable(extension),
		    double(writtenBytes) / 1e9, writtenSeconds);

	// Goes on appending at about 8 Mbit/s while the clips are cut.
	std::atomic<bool> stop{false};
	std::thread appending([&] { writer.writeTo(INT64_MAX, 1000000, &stop); });

	struct Case {
		const char *name;
		qint64 startMs;
		qint64 lengthMs;
	};
	const qint64 endMs = qint64(writtenSeconds * 1000) - 3000;
	const Case cases[] = {
		{"10 s near the start", 60000, 10000},
		{"60 s near the start", 60000, 60000},
		{"10 s near the end", endMs - 10000, 10000},
		{"60 s near the end", endMs - 60000, 60000},
	};
	std::printf("%-22s %5s %10s %10s %12s %12s %10s %12s\n", "clip", "cache", "cut (s)", "read (s)", "clip MB",
		    "read MB", "ratio", "RSS +MB");
	int n = 0;
	for (const bool cold : {true, false})
		for (const Case &c : cases) {
			OneClipRequest request;
			request.parts = {{recording, 0}};
			request.folder = QDir(work).filePath("clips");
			request.growing = true;
			request.cut.label = QStringLiteral("Clip %1").arg(++n);
			request.cut.startMs = c.startMs;
			request.cut.endMs = c.startMs + c.lengthMs;
			request.cut.estimated = false;
			request.cut.fileName = QStringLiteral("Clip %1.%2").arg(n).arg(extension);
			ClipProgress progress;
			const qint64 readBefore = procValue("/proc/self/io", "rchar:");
			const qint64 residentBefore = procValue("/proc/self/status", "VmRSS:");
			{
				QFile refs(QStringLiteral("/proc/self/clear_refs"));
				if (refs.open(QIODevice::WriteOnly))
					refs.write("5");
			}
			if (cold)
				dropCache(recording);
			QElapsedTimer clock;
			clock.start();
			const OneClipResult result = cutOneClip(request, progress);
			const double cutSeconds = double(clock.nsecsElapsed()) / 1e9;
			const qint64 readBytes = procValue("/proc/self/io", "rchar:") - readBefore;
			const qint64 peak = procValue("/proc/self/status", "VmHWM:");
			if (result.state != OneClipState::Written) {
				std::printf("%-22s not cut (state %d, kind %d)\n", c.name, int(result.state),
					    int(result.failure.kind));
				continue;
			}
			const qint64 clipBytes = QFileInfo(result.written.first().path).size();
			const qint64 offset =
				qint64(double(writtenBytes) * double(c.startMs) / (writtenSeconds * 1000));
			if (cold)
				dropCache(recording);
			const double readTime = readSeconds(recording, offset, clipBytes);
			QFile::remove(result.written.first().path);
			std::printf("%-22s %5s %10.3f %10.3f %12.1f %12.1f %10.2f %12.1f\n", c.name,
				    cold ? "cold" : "warm", cutSeconds, readTime, double(clipBytes) / 1e6,
				    double(readBytes) / 1e6, cutSeconds / readTime,
				    double(peak - residentBefore) / 1024.0);
			std::printf("%-28s resident at the peak %.1f MB (the writer's segment in memory included)\n",
				    "", double(peak) / 1024.0);
		}
	stop.store(true);
	appending.join();
	writer.finish();
	QFile::remove(recording);
	QDir(QDir(work).filePath("clips")).removeRecursively();
	return 0;
}
