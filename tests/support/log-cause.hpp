#pragma once

#include <QString>

namespace tallyhook {

// A failure line names what failed, then the cause in parentheses: the cause
// of a line that starts with `start`, or an empty text for any other line.
inline QString logCause(const QString &line, const QString &start)
{
	const QString open = start + QStringLiteral(" (");
	if (!line.startsWith(open) || !line.endsWith(QLatin1Char(')')))
		return QString();
	return line.mid(open.size(), line.size() - open.size() - 1);
}

} // namespace tallyhook
