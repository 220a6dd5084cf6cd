/*
 * Reads OBS-style locale files into one table of words and works out from the environment which
 * language to load. load puts English in first and the chosen language over it, so a key the
 * translation lacks keeps its English text. A key found in neither is shown as itself.
 */
#include "review/locale-words.hpp"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tallyhook {

namespace {

// OBS's text lookup: the value between the quotes, "\n" a line break.
QString iniValue(QString value)
{
	// Trimming comes first so that the quotes are the outermost characters, and it also drops the
	// carriage return of a Windows line ending. The size test keeps a lone quote from counting as
	// both ends.
	value = value.trimmed();
	if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
		value = value.mid(1, value.size() - 2);
	return value.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace

void LocaleWords::addIniText(const QByteArray &text)
{
	for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
		const QString trimmed = line.trimmed();
		// The first equals sign splits the line, so a value may contain more of them; a line that
		// starts with one has no key and is skipped.
		const int equals = trimmed.indexOf(QLatin1Char('='));
		if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')) ||
		    equals <= 0)
			continue;
		words.insert(trimmed.left(equals).trimmed(), iniValue(trimmed.mid(equals + 1)));
	}
}

bool LocaleWords::load(const QString &folder, const QString &language)
{
	QFile english(QDir(folder).filePath(QStringLiteral("en-US.ini")));
	if (!english.open(QIODevice::ReadOnly))
		return false;
	addIniText(english.readAll());
	if (language != QLatin1String("en-US")) {
		QFile own(QDir(folder).filePath(language + QStringLiteral(".ini")));
		// A missing translation is no failure: the English words stand and true is still returned.
		if (own.open(QIODevice::ReadOnly))
			addIniText(own.readAll());
	}
	return true;
}

QString LocaleWords::text(const char *key) const
{
	return words.value(QString::fromLatin1(key), QString::fromLatin1(key));
}

WordLookup LocaleWords::lookup() const
{
	// The function holds this object's address, so the LocaleWords must outlive it and stay in
	// place.
	return [this](const char *key) {
		return text(key);
	};
}

QString environmentLanguage()
{
	for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
		// Takes the first entry of a list and drops encoding and modifier: "de_AT.UTF-8@euro"
		// becomes "de_AT" and then "de-AT", and "fr:en" ends as "fr-FR".
		QString value = qEnvironmentVariable(name).section(QLatin1Char(':'), 0, 0);
		value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
		if (value.isEmpty())
			continue;
		if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
			return QStringLiteral("en-US");
		const QStringList parts = value.split(QLatin1Char('_'));
		if (parts.size() == 2)
			return parts.at(0).toLower() + QLatin1Char('-') + parts.at(1).toUpper();
		// "de" alone: OBS's locale of that language with the same region.
		if (parts.at(0).toLower() == QLatin1String("en"))
			return QStringLiteral("en-US");
		return parts.at(0).toLower() + QLatin1Char('-') + parts.at(0).toUpper();
	}
	return QStringLiteral("en-US");
}

} // namespace tallyhook
