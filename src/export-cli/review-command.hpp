#pragma once

#include "model/session.hpp"

#include <QString>

namespace tallyhook {

// `tallyhook-export NOTES --format review [--out PATH] [--language LANG]`:
// writes the review page, by default beside the notes file as
// "<notes file's name> review.html", its words in LANG (or the user's
// language, from the environment). Gives the exit status.
int reviewPageCommand(const Session &session, const QString &outPath, const QString &language);

} // namespace tallyhook
