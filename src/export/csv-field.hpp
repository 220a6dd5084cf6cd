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

// Appends a field of free text (a note, a reason) that a spreadsheet must
// show as text: one that begins with "=", "+", "-", "@", a tab or a CR
// would be run as a formula on opening (notes may come from chat bots), so
// it gets a leading "'". One that already begins with "'" gets another, so
// that a reader restores every such field by removing one leading "'".
inline void appendCsvText(QString &out, const QString &text)
{
	static const QString formulaStarts = QStringLiteral("=+-@\t\r'");
	if (!text.isEmpty() && formulaStarts.contains(text.at(0)))
		appendCsvField(out, QLatin1Char('\'') + text);
	else
		appendCsvField(out, text);
}

} // namespace tallyhook
