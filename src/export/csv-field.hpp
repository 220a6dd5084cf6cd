#pragma once

#include <QString>

namespace tallyhook {

// Appends one CSV field, quoted (with quotes doubled) when it holds a comma,
// a quote or a line break.
inline void appendCsvField(QString &out, const QString &field)
{
	bool quote = false;
	for (const QChar c : field) {
		if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
		    c == QLatin1Char('\r')) {
			quote = true;
			break;
		}
	}
	if (!quote) {
		out += field;
		return;
	}
	out += QLatin1Char('"');
	for (const QChar c : field) {
		if (c == QLatin1Char('"'))
			out += QLatin1Char('"');
		out += c;
	}
	out += QLatin1Char('"');
}

} // namespace tallyhook
