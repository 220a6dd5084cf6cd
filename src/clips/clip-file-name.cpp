// Clip files are copied to other systems (an exFAT drive, a Windows or macOS
// editor): their names hold nothing that one of them refuses.

#include "clips/clip-file-name.hpp"
#include "clips/clip-files.hpp"

#include <QVector>

namespace tallyhook {

namespace {

bool refused(uint c)
{
	if (c < 0x20 || c == 0x7f)
		return true;
	switch (c) {
	case '/':
	case '\\':
	case ':':
	case '*':
	case '?':
	case '"':
	case '<':
	case '>':
	case '|':
		return true;
	default:
		return false;
	}
}

int utf8Bytes(uint c)
{
	return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Every refused character becomes a blank; runs of blanks become one.
QVector<uint> safeCodePoints(const QString &text)
{
	QVector<uint> out;
	out.reserve(text.size());
	for (uint c : text.toUcs4()) {
		if (refused(c) || QChar::isSpace(c))
			c = ' ';
		if (c == ' ' && (out.isEmpty() || out.last() == ' '))
			continue;
		out.append(c);
	}
	return out;
}

// The first code points that fit into `bytes`, without a dot or blank at
// the end (Windows drops them, and then finds no such file).
QString fitted(const QVector<uint> &codePoints, int bytes)
{
	int count = 0;
	for (int used = 0; count < codePoints.size(); ++count) {
		used += utf8Bytes(codePoints.at(count));
		if (used > bytes)
			break;
	}
	while (count > 0 && (codePoints.at(count - 1) == ' ' || codePoints.at(count - 1) == '.'))
		--count;
	return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), count);
}

QString withExtension(const QVector<uint> &stem, const QString &ending)
{
	return fitted(stem, clipFileNameBytes - int(ending.toUtf8().size())) + ending;
}

} // namespace

QString clipFileName(const QString &recordingBaseName, const QString &label, const QString &note,
		     const QString &extension)
{
	QString stem = recordingBaseName + QLatin1Char(' ') + label;
	if (!note.trimmed().isEmpty())
		stem += QLatin1Char(' ') + note;
	const QString ending =
		extension.isEmpty() ? QString() : QLatin1Char('.') + fitted(safeCodePoints(extension), 16);
	return withExtension(safeCodePoints(stem.trimmed()), ending);
}

QString numberedClipFileName(const QString &name, int number)
{
	if (number <= 1)
		return name;
	const int dot = int(name.lastIndexOf(QLatin1Char('.')));
	const QString stem = dot > 0 ? name.left(dot) : name;
	const QString extension = dot > 0 ? name.mid(dot) : QString();
	return withExtension(safeCodePoints(stem), QStringLiteral(" (%1)").arg(number) + extension);
}

} // namespace tallyhook
