#include "store/AppGlobals.h"

#include "store/BrandConfig.h"

namespace {
// Client code and build number (the version's last component) that the
// application server uses to tell clients apart.
constexpr int kClientCode = 1;
constexpr int kBuildNumber = 33;
} // namespace

const QString appServerUrl = QStringLiteral("https://%1/?p=%2&v=%3&u=%4")
                                 .arg(QString::fromLatin1(BrandConfig::appServerHost))
                                 .arg(kClientCode)
                                 .arg(kBuildNumber)
                                 .arg(QString::fromLatin1(BrandConfig::publisherId));

QString siteBase;

bool openGLAvailable = true;

QString MakeSiteBase(const QString& host, const QString& language) {
    return host + (QLatin1Char('/') + language).left(3).toLower();
}
