// Session::documentText on any session: any text in every field, any marker
// type, quality and time. Nothing may crash, and every line of the notes file
// ends in CR LF: no lone LF or CR anywhere, and the text ends with CR LF.

#include "tests/fuzz/fuzz-text.hpp"
#include "model/session.hpp"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tallyhook;

namespace {

TimePoint consumePoint(FuzzedDataProvider &input)
{
	TimePoint point;
	point.quality = TimeQuality(input.ConsumeIntegralInRange<qint32>(-1, 3));
	point.ms = input.ConsumeBool() ? input.ConsumeIntegral<qint64>()
				       : input.ConsumeIntegralInRange<qint64>(0, 1 << 30);
	point.note = fuzz::consumeText(input, 64);
	point.reason = fuzz::consumeText(input, 64);
	return point;
}

Session consumeSession(FuzzedDataProvider &input)
{
	Session session;
	session.kind = SessionKind(input.ConsumeIntegralInRange<qint32>(0, 1));
	session.recordingPath = fuzz::consumeText(input, 96);
	session.notesPath = fuzz::consumeText(input, 96);
	session.started = QDateTime::fromMSecsSinceEpoch(input.ConsumeIntegral<qint64>() % (400LL * 365 * 86400000));
	if (input.ConsumeBool())
		session.started = QDateTime();
	session.active = input.ConsumeBool();
	session.endLine = fuzz::consumeText(input, 96);
	session.sessionNote = fuzz::consumeText(input, 128);
	session.closingNote = fuzz::consumeText(input, 128);
	const int count = input.ConsumeIntegralInRange<int>(0, 24);
	for (int i = 0; i < count && input.remaining_bytes() > 0; ++i) {
		Marker marker;
		marker.id = input.ConsumeBool() ? i + 1 : input.ConsumeIntegral<qint32>();
		marker.type = MarkerType(input.ConsumeIntegralInRange<qint32>(-1, 2));
		marker.open = input.ConsumeBool();
		marker.start = consumePoint(input);
		marker.end = consumePoint(input);
		session.markers.append(marker);
	}
	session.nextId = input.ConsumeIntegral<qint32>();
	return session;
}

// The first line that does not end in CR LF, or -1.
int brokenLine(const QString &text)
{
	int line = 1;
	for (int i = 0; i < text.size(); ++i) {
		const QChar c = text.at(i);
		if (c == QLatin1Char('\r')) {
			if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))
				return line;
			++i;
			++line;
		} else if (c == QLatin1Char('\n')) {
			return line;
		}
	}
	return text.isEmpty() || text.endsWith(QLatin1String("\r\n")) ? -1 : line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzedDataProvider input(data, size);
	const Session session = consumeSession(input);
	const QString text = session.documentText();
	if (!text.endsWith(QLatin1String("\r\n"))) {
		fprintf(stderr, "the notes text does not end with CR LF\n");
		abort();
	}
	const int line = brokenLine(text);
	if (line >= 0) {
		fprintf(stderr, "line %d of the notes text does not end in CR LF:\n%s\n", line,
			text.toUtf8().toPercentEncoding(" ~:()-=?/.,").constData());
		abort();
	}
	return 0;
}
