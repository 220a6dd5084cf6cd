/*
 * Finds the stretch of a fragmented mp4 that surrounds a clip and serves it to FFmpeg as if
 * nothing lay between it and the moov. findMp4Window walks the top-level boxes, takes the video
 * track and its time scale from the moov, then dates each moof by its tfdt to choose byte offsets.
 * openMp4Window turns such offsets into an AVIOContext whose reads and seeks go through one
 * WindowFile. Offsets in the window equal those in the file, so positions read through it still
 * hold. readableWhileWritten is the separate check for a moov that announces fragments.
 */
#include "clips/mp4-fragments.hpp"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace tallyhook {

namespace {

// Packs four characters in file order, so that the result compares directly with a type read by
// bigEndian; the array of 5 counts the literal's closing zero.
constexpr uint32_t boxType(const char (&name)[5])
{
	return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
	       (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

uint64_t bigEndian(const uint8_t *at, int bytes)
{
	uint64_t value = 0;
	for (int i = 0; i < bytes; ++i)
		value = (value << 8) | at[i];
	return value;
}

class File {
public:
	explicit File(const QString &path) : fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
	~File()
	{
		if (fd >= 0)
			close(fd);
	}
	File(const File &) = delete;
	File &operator=(const File &) = delete;

	bool ok() const { return fd >= 0; }
	// A failed read and one past the end both give 0, so callers compare the count with what they
	// need. pread leaves the descriptor's offset alone, which lets size() move it freely.
	int read(int64_t position, uint8_t *to, int size) const
	{
		const ssize_t got = pread(fd, to, size_t(size), position);
		return got > 0 ? int(got) : 0;
	}
	int64_t size() const { return lseek(fd, 0, SEEK_END); }
	int descriptor() const { return fd; }

private:
	int fd;
};

struct Box {
	uint32_t type = 0;
	int64_t start = 0;
	int64_t contents = 0;
	int64_t end = -1; // -1: to the file's end
};

bool readBox(const File &file, int64_t position, Box *box)
{
	uint8_t header[16];
	if (file.read(position, header, 8) != 8)
		return false;
	uint64_t size = bigEndian(header, 4);
	box->type = uint32_t(bigEndian(header + 4, 4));
	box->start = position;
	box->contents = position + 8;
	// A 32-bit size of 1 means that the real size follows in 8 more bytes, so the contents start
	// at 16 instead of 8.
	if (size == 1) {
		if (file.read(position + 8, header + 8, 8) != 8)
			return false;
		size = bigEndian(header + 8, 8);
		box->contents = position + 16;
	}
	// A size counts its own header; a smaller one cannot be a box. Zero is let through because it
	// means "to the file's end".
	if (size != 0 && size < uint64_t(box->contents - position))
		return false;
	box->end = size == 0 ? -1 : position + int64_t(size);
	return true;
}

// The children of [from, to) of `type`, each handed to `each` until it
// answers false.
template<typename Each> void children(const File &file, int64_t from, int64_t to, Each each)
{
	Box box;
	// A box without a known end (-1) fails `box.end > at`: it ends the walk and is not handed to
	// `each`. The same test guarantees that the walk moves forward.
	for (int64_t at = from; at < to && readBox(file, at, &box) && box.end > at;) {
		if (!each(box))
			return;
		at = box.end;
	}
}

// The moov's video track: its id and its time scale.
bool videoTrack(const File &file, const Box &moov, uint32_t *track, uint32_t *scale)
{
	bool found = false;
	children(file, moov.contents, moov.end, [&](const Box &trak) {
		if (trak.type != boxType("trak"))
			return true;
		uint32_t id = 0;
		uint32_t timescale = 0;
		bool video = false;
		children(file, trak.contents, trak.end, [&](const Box &child) {
			// Version 1 of tkhd and mdhd holds two 8-byte dates after the 4 bytes of version and
			// flags, version 0 two 4-byte ones: the wanted number is at 4 + 16 = 20 or 4 + 8 = 12.
			uint8_t data[32] = {};
			if (child.type == boxType("tkhd") && file.read(child.contents, data, 24) == 24)
				id = uint32_t(bigEndian(data + (data[0] == 1 ? 20 : 12), 4));
			if (child.type == boxType("mdia"))
				children(file, child.contents, child.end, [&](const Box &inner) {
					uint8_t bytes[32] = {};
					if (inner.type == boxType("mdhd") && file.read(inner.contents, bytes, 24) == 24)
						timescale = uint32_t(bigEndian(bytes + (bytes[0] == 1 ? 20 : 12), 4));
					if (inner.type == boxType("hdlr") && file.read(inner.contents, bytes, 12) == 12)
						video = bigEndian(bytes + 8, 4) == boxType("vide");
					return true;
				});
			return true;
		});
		// Zero counts as not found for both numbers, so findMp4Window can divide by the scale.
		if (video && id && timescale) {
			*track = id;
			*scale = timescale;
			found = true;
			return false;
		}
		return true;
	});
	return found;
}

// The video track's decoding time at a fragment's start (its tfdt); -1
// when the fragment has none for it.
int64_t fragmentTime(const File &file, const Box &moof, uint32_t track)
{
	int64_t time = -1;
	children(file, moof.contents, moof.end, [&](const Box &traf) {
		if (traf.type != boxType("traf"))
			return true;
		// Set by the tfhd, which has to come before the tfdt in the traf for the time to be taken.
		bool ours = false;
		children(file, traf.contents, traf.end, [&](const Box &child) {
			uint8_t data[16] = {};
			if (child.type == boxType("tfhd") && file.read(child.contents, data, 8) == 8)
				ours = bigEndian(data + 4, 4) == track;
			// A version 0 tfdt has only 8 bytes of contents, so fewer than 12 are accepted in case
			// the file ends there.
			if (ours && child.type == boxType("tfdt") && file.read(child.contents, data, 12) >= 8)
				time = int64_t(bigEndian(data + 4, data[0] == 1 ? 8 : 4));
			return true;
		});
		return time < 0;
	});
	return time;
}

// What a window shows: the file's bytes, and one 'free' box (a 64-bit size)
// over [moovEnd, from).
struct WindowFile {
	int fd = -1;
	int64_t moovEnd = 0;
	int64_t from = 0;
	int64_t to = 0;
	int64_t position = 0;
};

int readWindow(void *opaque, uint8_t *to, int size)
{
	WindowFile *window = static_cast<WindowFile *>(opaque);
	if (window->position >= window->to)
		return AVERROR_EOF;
	size = int(qMin<int64_t>(size, window->to - window->position));
	int done = 0;
	// With moovEnd 1000 and from 5000, offsets 1000 to 1015 give a header of length 4000 and the
	// rest up to 5000 reads as zeros, so the reader's next box is at 5000. When the two are equal
	// there is no gap and no free box.
	if (window->position < window->from && window->from > window->moovEnd) {
		// The free box: its header, then bytes that no reader looks at.
		uint8_t header[16] = {0, 0, 0, 1, 'f', 'r', 'e', 'e'};
		const uint64_t length = uint64_t(window->from - window->moovEnd);
		for (int i = 0; i < 8; ++i)
			header[8 + i] = uint8_t(length >> (56 - 8 * i));
		if (window->position >= window->moovEnd) {
			done = int(qMin<int64_t>(size, window->from - window->position));
			std::memset(to, 0, size_t(done));
			// A read may begin inside the 16 header bytes, so the copy starts at the matching
			// byte.
			const int64_t inHeader = window->position - window->moovEnd;
			for (int i = 0; inHeader + i < 16 && i < done; ++i)
				to[i] = header[inHeader + i];
			window->position += done;
			return done;
		}
		// Stops short of the gap, whose bytes must come from the branch above on the next call and
		// not from the file.
		size = int(qMin<int64_t>(size, window->moovEnd - window->position));
	}
	const ssize_t got = pread(window->fd, to, size_t(size), window->position);
	if (got <= 0)
		return got == 0 ? AVERROR_EOF : AVERROR(errno);
	window->position += got;
	return int(got);
}

int64_t seekWindow(void *opaque, int64_t offset, int whence)
{
	WindowFile *window = static_cast<WindowFile *>(opaque);
	whence &= ~AVSEEK_FORCE;
	// The window's end passes for the file's size, so the reader takes `to` as the end of the
	// recording.
	if (whence == AVSEEK_SIZE)
		return window->to;
	const int64_t base = whence == SEEK_CUR ? window->position : whence == SEEK_END ? window->to : 0;
	if (base + offset < 0)
		return AVERROR(EINVAL);
	window->position = base + offset;
	return window->position;
}

} // namespace

bool readableWhileWritten(const QString &path)
{
	const File file(path);
	if (!file.ok())
		return false;
	bool fragmented = false;
	Box box;
	// Only boxes before the first mdat are looked at: when the media comes before the moov, the
	// answer is false.
	for (int64_t at = 0, boxes = 0; boxes < 64 && readBox(file, at, &box); ++boxes) {
		if (box.type == boxType("moov")) {
			children(file, box.contents, box.end, [&](const Box &child) {
				fragmented = fragmented || child.type == boxType("mvex");
				return !fragmented;
			});
			break;
		}
		if (box.type == boxType("mdat") || box.end < 0)
			break;
		at = box.end;
	}
	return fragmented;
}

bool findMp4Window(const QString &path, qint64 startMs, qint64 endMs, qint64 marginMs, Mp4Window *window)
{
	const File file(path);
	if (!file.ok())
		return false;
	// Taken once: what is appended during the walk stays outside the window.
	const int64_t size = file.size();
	Box box;
	Box moov;
	uint32_t track = 0;
	uint32_t scale = 0;
	int64_t zero = -1;
	bool moovFound = false;
	window->to = size;
	for (int64_t at = 0; at < size && readBox(file, at, &box) && box.end > at; at = box.end) {
		if (box.type == boxType("moov")) {
			moov = box;
			moovFound = videoTrack(file, moov, &track, &scale);
			// Until a fragment early enough is found, `from` equals moovEnd, which openAroundClip
			// takes as a reason to read the whole file.
			window->moovEnd = box.end;
			window->from = box.end;
			continue;
		}
		if (!moovFound || box.type != boxType("moof"))
			continue;
		const int64_t time = fragmentTime(file, box, track);
		if (time < 0)
			continue;
		if (zero < 0) {
			zero = time;
			window->firstEnd = box.end;
		}
		// Times count from the first dated fragment. With a scale of 90000, a zero of 90000 and a
		// time of 5490000, this is 60000 ms.
		const qint64 ms = qint64((time - zero) * 1000 / scale);
		// Each later match replaces the one before. For a clip from 60000 to 90000 with a margin
		// of 20000, `from` is the last fragment at or before 40000 ms and `to` the first one after
		// 110000 ms.
		if (ms <= startMs - marginMs)
			window->from = box.start;
		if (ms > endMs + marginMs) {
			window->to = box.start;
			break;
		}
		// The first fragment's end: the next box.
		if (window->firstEnd == box.end) {
			Box next;
			if (readBox(file, box.end, &next) && next.type == boxType("mdat") && next.end > 0)
				window->firstEnd = next.end;
		}
	}
	return moovFound && zero >= 0;
}

// Releases what openMp4Window handed over: the descriptor, the WindowFile, then the buffer. The
// buffer is taken from the context because FFmpeg may have replaced the one first allocated.
void AvioFreer::operator()(AVIOContext *io) const
{
	if (!io)
		return;
	WindowFile *window = static_cast<WindowFile *>(io->opaque);
	if (window) {
		close(window->fd);
		delete window;
	}
	av_freep(&io->buffer);
	avio_context_free(&io);
}

WindowIo openMp4Window(const QString &path, int64_t moovEnd, int64_t from, int64_t to)
{
	const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return WindowIo();
	WindowFile *window = new WindowFile{fd, moovEnd, from, to, 0};
	// Small: the reader jumps between the video's and the audio's runs in each
	// fragment, and a larger buffer is read again at each jump.
	const int bufferSize = 1 << 12;
	uint8_t *buffer = static_cast<uint8_t *>(av_malloc(bufferSize));
	AVIOContext *io =
		buffer ? avio_alloc_context(buffer, bufferSize, 0, window, readWindow, nullptr, seekWindow) : nullptr;
	// No context owns anything yet, so buffer, descriptor and window are released here; av_free
	// accepts a null buffer.
	if (!io) {
		av_free(buffer);
		close(fd);
		delete window;
		return WindowIo();
	}
	return WindowIo(io);
}

} // namespace tallyhook
