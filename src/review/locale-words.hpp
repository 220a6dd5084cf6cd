#pragma once

// The words of the module's locale files (data/locale/<language>.ini, as
// OBS reads them: Key="value"), for what runs without OBS: the command
// line's review page. The language's words over en-US's.

#include "pictures/picture-words.hpp"

#include <QHash>
#include <QString>

namespace tallyhook {

class LocaleWords {
public:
	// Reads "<folder>/en-US.ini" and then "<folder>/<language>.ini" over it.
	// False when en-US cannot be read.
	bool load(const QString &folder, const QString &language);
	// The words of one ini file's text over those read before.
	void addIniText(const QByteArray &text);
	QString text(const char *key) const;
	WordLookup lookup() const;

private:
	QHash<QString, QString> words;
};

// The user's language as OBS names its locales ("de-DE") from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8"); "en-US" when none is set.
QString environmentLanguage();

} // namespace tallyhook
