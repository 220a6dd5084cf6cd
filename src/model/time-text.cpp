#include "model/time-text.hpp"

#include <QRegularExpression>

namespace tallyhook {

void appendFormattedTime(QString &out, qint64 ms)
{
	if (ms < 0)
		ms = 0;
	qint64 hours = ms / 3600000;
	const int minutes = int((ms / 60000) % 60);
	const int seconds = int((ms / 1000) % 60);

	// Same text as "%02lld:%02lld:%02lld", without printf's cost: this runs
	// for every line of the notes file and every row of the list.
	char buffer[32];
	char *end = buffer + sizeof(buffer);
	char *p = end;
	*--p = char('0' + seconds % 10);
	*--p = char('0' + seconds / 10);
	*--p = ':';
	*--p = char('0' + minutes % 10);
	*--p = char('0' + minutes / 10);
	*--p = ':';
	int hourDigits = 0;
	do {
		*--p = char('0' + hours % 10);
		hours /= 10;
		++hourDigits;
	} while (hours > 0);
	if (hourDigits < 2)
		*--p = '0';
	out.append(QLatin1String(p, int(end - p)));
}

QString formatTime(qint64 ms)
{
	QString text;
	appendFormattedTime(text, ms);
	return text;
}

void appendTimePointText(QString &out, const TimePoint &point)
{
	switch (point.quality) {
	case TimeQuality::Exact:
		appendFormattedTime(out, point.ms);
		break;
	case TimeQuality::Estimated:
		out.append(QLatin1Char('~'));
		appendFormattedTime(out, point.ms);
		break;
	default:
		out.append(QLatin1String("??:??:??"));
		break;
	}
}

QString timePointText(const TimePoint &point)
{
	QString text;
	appendTimePointText(text, point);
	return text;
}

bool parseTime(const QString &text, qint64 *ms)
{
	// Function-local static: built once, thread-safe on first use.
	static const QRegularExpression expression(QStringLiteral("^\\s*(\\d{1,3}):([0-5]?\\d):([0-5]?\\d)\\s*$"));

	const QRegularExpressionMatch match = expression.match(text);
	if (!match.hasMatch())
		return false;

	const qint64 hours = match.captured(1).toLongLong();
	const qint64 minutes = match.captured(2).toLongLong();
	const qint64 seconds = match.captured(3).toLongLong();
	if (ms)
		*ms = hours * 3600000 + minutes * 60000 + seconds * 1000;
	return true;
}

} // namespace tallyhook
