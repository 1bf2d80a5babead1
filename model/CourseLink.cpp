/*
 * Admits a URL by its scheme plus a check on its parts, and refuses whatever fits none of the
 * listed schemes.
 */
#include "model/CourseLink.h"

bool CourseLink::MayOpen(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.hasQuery() && !url.path().isEmpty() && !url.path().contains(QLatin1Char('?'));
    return false;
}
