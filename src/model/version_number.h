#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace brindlecap {

// How an installed app's version stands against the App Store's.
enum class VersionComparison { same, storeNewer, installedNewer, unknown };

// A dotted version such as "1.4.2", "2024.3" or "3b" as a list of numbers.
// Pure value; safe to use from any thread.
struct VersionNumber {
    // Never empty; no trailing 0 unless it is the only component.
    QList<qint64> components;
    // The parsed text after trimming; the value's text form.
    QString raw;

    static std::optional<VersionNumber> parse(QStringView text);
    // The parse of "0": the sort key of an absent or unparsable version.
    static const VersionNumber &zero();

    QString description() const { return raw; }

    // The text is not compared: "1.2" equals "1.2.0".
    bool operator==(const VersionNumber &other) const { return components == other.components; }
    // Position by position, a missing position counting as 0.
    std::strong_ordering operator<=>(const VersionNumber &other) const;

    // Whether the store's version counts as the installed one (also in the
    // forms where the build carries the store version), is newer, older, or
    // cannot be compared.
    static VersionComparison compareInstalled(std::optional<QString> shortVersion, std::optional<QString> build,
                                              std::optional<QString> store);
};

// Like equality, the components only: "1.2" and "1.2.0" hash alike.
size_t qHash(const VersionNumber &version, size_t seed = 0) noexcept;

} // namespace brindlecap
