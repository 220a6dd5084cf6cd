#include "dock/path-text.hpp"

namespace tallyhook {

namespace {

const QChar breakHere(0x200B);
const QChar noBreak(0x2060); // word joiner: "C:" and "\" stay together

} // namespace

QString breakablePath(const QString &nativePath)
{
	QString shown;
	shown.reserve(nativePath.size() + nativePath.size() / 4);
	for (const QChar c : nativePath) {
		if (c == QLatin1Char(' ')) {
			shown += QChar(QChar::Nbsp);
		} else if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
			shown += noBreak;
			shown += c;
			shown += breakHere;
		} else {
			shown += c;
		}
	}
	return shown;
}

QString unbrokenPath(const QString &shown)
{
	QString path = shown;
	path.remove(breakHere);
	path.remove(noBreak);
	path.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
	return path;
}

} // namespace tallyhook
