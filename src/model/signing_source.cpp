/*
 * Sorts a signer identity into a distribution channel by testing it against fixed texts, and gives
 * each channel its display label. The first test that matches decides, so the order of the tests
 * is part of the result.
 */
#include "signing_source.h"

#include <QStringView>

namespace brindlecap {

QString signingSourceLabel(SigningSource source)
{
    switch (source) {
    case SigningSource::appStore: return QStringLiteral("App Store");
    case SigningSource::testFlight: return QStringLiteral("TestFlight");
    case SigningSource::developer: return QStringLiteral("Developer");
    case SigningSource::enterprise: return QStringLiteral("Enterprise");
    case SigningSource::unknown: return QStringLiteral("Unknown");
    }
    // Getting here is undefined behaviour, so a new enumerator needs its own case above.
    Q_UNREACHABLE();
}

SigningSource signingSourceOf(const std::optional<QString> &signerIdentity)
{
    // An absent identity and an empty one count alike, and the dereference below needs this check.
    if (!signerIdentity || signerIdentity->isEmpty())
        return SigningSource::unknown;
    const QString &identity = *signerIdentity;

    // App Store re-signing wins over a "TestFlight" anywhere in the name.
    if (identity.contains(u"Apple iPhone OS Application Signing"))
        return SigningSource::appStore;
    // Qt's case folding does not depend on the locale, so "TESTFLIGHT"
    // still matches under Turkish casing rules (dotless ı).
    if (identity.contains(u"TestFlight", Qt::CaseInsensitive))
        return SigningSource::testFlight;

    static constexpr QStringView enterprisePrefixes[] = {u"iPhone Distribution", u"iOS Distribution",
                                                         u"Apple Distribution"};
    // These tests are case-sensitive and look only at the start: "iPhone Distribution: X" is
    // enterprise, while "iphone distribution: X" falls through to unknown.
    for (QStringView prefix : enterprisePrefixes) {
        if (identity.startsWith(prefix))
            return SigningSource::enterprise;
    }
    static constexpr QStringView developerPrefixes[] = {u"Apple Development", u"iPhone Developer",
                                                        u"iOS Developer"};
    for (QStringView prefix : developerPrefixes) {
        if (identity.startsWith(prefix))
            return SigningSource::developer;
    }
    return SigningSource::unknown;
}

} // namespace brindlecap
