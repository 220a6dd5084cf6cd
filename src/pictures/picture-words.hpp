#pragma once

// Why a picture is missing, in the words of a locale: the panel's (OBS's
// text lookup) or those the command line reads itself.

#include "pictures/picture.hpp"

#include <QString>

#include <functional>

namespace tallyhook {

// The text of a locale key; the key itself when the locale lacks it.
using WordLookup = std::function<QString(const char *key)>;

QString pictureFailureWords(const PictureFailure &failure, const QString &recordingPath, const WordLookup &words);

} // namespace tallyhook
