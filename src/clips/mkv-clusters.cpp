#include "clips/mkv-clusters.hpp"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace tallyhook {

namespace {

constexpr uint32_t segmentId = 0x18538067;
constexpr uint32_t clusterId = 0x1F43B675;
constexpr uint32_t infoId = 0x1549A966;
constexpr uint32_t timestampScaleId = 0x2AD7B1;
constexpr uint32_t clusterTimestampId = 0xE7;
constexpr uint64_t unknownSize = ~uint64_t(0);

// The file, read with pread only: never locked, never written.
class ReadOnlyFile {
public:
	explicit ReadOnlyFile(const QString &path) : fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
	{
	}
	~ReadOnlyFile()
	{
		if (fd >= 0)
			close(fd);
	}
	ReadOnlyFile(const ReadOnlyFile &) = delete;
	ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

	bool ok() const { return fd >= 0; }
	// Up to `size` bytes at `position`; how many were read.
	int read(int64_t position, uint8_t *to, int size) const
	{
		const ssize_t got = pread(fd, to, size_t(size), position);
		return got > 0 ? int(got) : 0;
	}

private:
	int fd;
};

// An EBML variable-length number at `at` (of `size` bytes held): its length
// in bytes, 0 when it is not one. `keepMarker` for element ids.
int readVint(const uint8_t *at, int size, bool keepMarker, uint64_t *value)
{
	if (size < 1 || at[0] == 0)
		return 0;
	int length = 1;
	while (!(at[0] & (0x80 >> (length - 1))))
		++length;
	if (length > size || length > 8)
		return 0;
	uint64_t number = keepMarker ? at[0] : at[0] & (0xFF >> length);
	bool allOnes = number == uint64_t(0xFF >> length);
	for (int i = 1; i < length; ++i) {
		number = (number << 8) | at[i];
		allOnes = allOnes && at[i] == 0xFF;
	}
	*value = !keepMarker && allOnes ? unknownSize : number;
	return length;
}

struct Element {
	uint32_t id = 0;
	uint64_t size = 0;   // unknownSize while it is being written
	int64_t data = 0;    // where its contents start
	int headerBytes = 0; // of the id and the size
};

// The element at `position`; false when the bytes there are none (yet).
bool readElement(const ReadOnlyFile &file, int64_t position, Element *element, uint8_t *buffer, int bufferSize,
		 int *held)
{
	*held = file.read(position, buffer, bufferSize);
	uint64_t id = 0;
	const int idBytes = readVint(buffer, *held, true, &id);
	if (!idBytes || idBytes > 4)
		return false;
	uint64_t size = 0;
	const int sizeBytes = readVint(buffer + idBytes, *held - idBytes, false, &size);
	if (!sizeBytes)
		return false;
	element->id = uint32_t(id);
	element->size = size;
	element->headerBytes = idBytes + sizeBytes;
	element->data = position + element->headerBytes;
	return true;
}

uint64_t readUnsigned(const uint8_t *at, uint64_t size)
{
	uint64_t value = 0;
	for (uint64_t i = 0; i < size && i < 8; ++i)
		value = (value << 8) | at[i];
	return value;
}

// The unsigned child `id` among the first bytes of an element's contents.
bool childNumber(const uint8_t *contents, int held, uint32_t id, uint64_t *value)
{
	int at = 0;
	while (at < held) {
		uint64_t childId = 0;
		uint64_t size = 0;
		const int idBytes = readVint(contents + at, held - at, true, &childId);
		const int sizeBytes =
			idBytes ? readVint(contents + at + idBytes, held - at - idBytes, false, &size) : 0;
		if (!idBytes || !sizeBytes || size == unknownSize)
			return false;
		at += idBytes + sizeBytes;
		if (childId == id && at + int64_t(size) <= held) {
			*value = readUnsigned(contents + at, size);
			return true;
		}
		at += int(qMin<uint64_t>(size, uint64_t(held)));
	}
	return false;
}

} // namespace

int indexMkvClusters(Recording &recording, const QString &path)
{
	AVFormatContext *input = recording.input.get();
	AVStream *video = input->streams[recording.video];
	// A finished mkv's cues are FFmpeg's index already.
	if (avformat_index_get_entries_count(video) > 1 && !recording.unfinished)
		return 0;
	const ReadOnlyFile file(path);
	if (!file.ok())
		return 0;
	uint8_t buffer[64];
	int held = 0;
	Element element;
	// The EBML header, then the segment.
	if (!readElement(file, 0, &element, buffer, sizeof buffer, &held) || element.size == unknownSize)
		return 0;
	int64_t position = element.data + int64_t(element.size);
	if (!readElement(file, position, &element, buffer, sizeof buffer, &held) || element.id != segmentId)
		return 0;
	const int64_t segmentEnd = element.size == unknownSize ? INT64_MAX : element.data + int64_t(element.size);
	position = element.data;
	AVRational clusterBase{1000000, 1000000000}; // the TimestampScale, 1 ms unless Info says otherwise
	int clusters = 0;
	while (position < segmentEnd) {
		if (!readElement(file, position, &element, buffer, sizeof buffer, &held))
			break;
		const int contentsHeld = held - element.headerBytes;
		if (element.id == infoId) {
			// The scale comes early in Info; a long Info is read whole.
			QByteArray info(int(qMin<uint64_t>(element.size, 4096)), Qt::Uninitialized);
			const int got =
				file.read(element.data, reinterpret_cast<uint8_t *>(info.data()), int(info.size()));
			uint64_t scale = 0;
			if (childNumber(reinterpret_cast<const uint8_t *>(info.constData()), got, timestampScaleId,
					&scale) &&
			    scale > 0 && scale <= uint64_t(INT32_MAX))
				clusterBase = AVRational{int(scale), 1000000000};
		} else if (element.id == clusterId) {
			uint64_t timestamp = 0;
			if (!childNumber(buffer + element.headerBytes, contentsHeld, clusterTimestampId, &timestamp))
				break;
			av_add_index_entry(video, position,
					   av_rescale_q(int64_t(timestamp), clusterBase, video->time_base), 0, 0,
					   AVINDEX_KEYFRAME);
			++clusters;
		}
		if (element.size == unknownSize)
			break; // being written: the last one
		position = element.data + int64_t(element.size);
	}
	return clusters;
}

} // namespace tallyhook
