#include "translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>
#include <limits>

namespace brindlecap {

bool installTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Owned by the application, so it lives exactly as long as the texts
    // that ask it.
    auto *english = new QTranslator(app);
    if (!english->load(QStringLiteral(":/brindlecap/i18n/brindlecap_en.qm"))
        || !QCoreApplication::installTranslator(english)) {
        delete english;
        return false;
    }
    return true;
}

int numerusCount(qint64 count)
{
    return int(std::clamp<qint64>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace brindlecap
