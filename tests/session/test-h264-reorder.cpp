// The frames an H.264 encoder reorders, read from its headers: those of OBS
// 29's x264 (veryfast and tune=zerolatency) as an mkv keeps them (avcC), the
// same as Annex B start codes (as the encoder hands them out), and headers
// that do not tell.

#include "session/h264-reorder.hpp"

#include <QByteArray>
#include <QTest>

using namespace tallyhook;

namespace {

// OBS's x264 at 320x180, from real recordings.
const char *veryfast = "0164000dffe1001c6764000dacd941419f9f016a02020280000003008000001e478a14cb01000468efbcb0fdf8f800";
const char *zerolatency =
	"0164000dffe1001d6764000dacb40a0cfcf80b50101014000003000400000300f23c50aa8001000468ef3cb0fdf8f800";

// The SPS and PPS of an avcC record behind 4-byte start codes.
QByteArray annexB(const QByteArray &avcc)
{
	const int spsLength = (uchar(avcc[6]) << 8) | uchar(avcc[7]);
	const QByteArray sps = avcc.mid(8, spsLength);
	const int ppsAt = 8 + spsLength + 1;
	const int ppsLength = (uchar(avcc[ppsAt]) << 8) | uchar(avcc[ppsAt + 1]);
	const QByteArray code("\0\0\0\1", 4);
	return code + sps + code + avcc.mid(ppsAt + 2, ppsLength);
}

} // namespace

class H264ReorderTest : public QObject {
	Q_OBJECT

private slots:
	void reorder_data()
	{
		QTest::addColumn<QByteArray>("headers");
		QTest::addColumn<int>("frames");
		const QByteArray fast = QByteArray::fromHex(veryfast);
		const QByteArray zero = QByteArray::fromHex(zerolatency);
		QTest::newRow("veryfast, avcC (B-pyramid)") << fast << 2;
		QTest::newRow("veryfast, Annex B") << annexB(fast) << 2;
		QTest::newRow("zerolatency, avcC (no B-frames)") << zero << 0;
		QTest::newRow("zerolatency, Annex B") << annexB(zero) << 0;
		QTest::newRow("SPS cut short") << fast.left(20) << -1;
		QTest::newRow("no SPS, only a PPS") << QByteArray::fromHex("0000000168efbcb0") << -1;
		QTest::newRow("nothing") << QByteArray() << -1;
	}
	void reorder()
	{
		QFETCH(QByteArray, headers);
		QFETCH(int, frames);
		QCOMPARE(h264ReorderFrames(reinterpret_cast<const uint8_t *>(headers.constData()),
					   size_t(headers.size())),
			 frames);
	}
};

QTEST_GUILESS_MAIN(H264ReorderTest)
#include "test-h264-reorder.moc"
