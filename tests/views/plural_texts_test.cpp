// The texts that count something, at the counts where English changes form.
// They go through tr()'s plural forms, which only the English translation
// spells out: without it Qt writes "1 app(s)".
#include "app_inspector.h"
#include "case_name.h"
#include "delete_sheet_values.h"
#include "format_file_bytes.h"
#include "main_window_texts.h"
#include "translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Builds outcomes numbered from 0 whose last member is empty. The finished message has to count
// these as deleted apps.
QList<DeleteOutcome> deleted(int count)
{
    QList<DeleteOutcome> outcomes;
    for (int i = 0; i < count; ++i)
        outcomes.append({QStringLiteral("com.example.%1").arg(i), QStringLiteral("App %1").arg(i), std::nullopt});
    return outcomes;
}

struct PluralCase {
    std::string name;
    // A function rather than a finished string, so that the text is made inside the running test,
    // with whichever translator is installed at that moment.
    std::function<QString(int)> text;
    // The index is the count: element 1 is the singular.
    std::array<QString, 3> forZeroOneTwo;
};

// Without this, gtest would print the raw bytes of the struct in its messages.
void PrintTo(const PluralCase &c, std::ostream *os)
{
    *os << c.name;
}

class PluralTexts : public testing::TestWithParam<PluralCase> {};

TEST_P(PluralTexts, TakeTheEnglishFormOfTheirCount)
{
    // The bound matches the three expected texts. Zero is included because English gives it the
    // plural, as in "0 bytes".
    for (int count = 0; count < 3; ++count)
        EXPECT_EQ(GetParam().text(count), GetParam().forZeroOneTwo.at(count)) << "count " << count;
}

TEST_P(PluralTexts, OweTheSingularToTheTranslation)
{
    // The test main installed it as a child of the application.
    auto *english = QCoreApplication::instance()->findChild<QTranslator *>();
    // findChild gives null when no translator hangs below the application, and the test stops
    // before removing anything.
    ASSERT_NE(english, nullptr);
    // With the translator out, tr() falls back to the source text, where "(s)" stands as written.
    ASSERT_TRUE(QCoreApplication::removeTranslator(english));
    const QString untranslated = GetParam().text(1);
    // Put back before the results are compared. The translator is shared by the whole process, so
    // later tests would otherwise see "(s)" in place of the English forms.
    ASSERT_TRUE(QCoreApplication::installTranslator(english));
    EXPECT_NE(untranslated, GetParam().forZeroOneTwo.at(1));
    // Being different is not enough: the "(s)" shows that the text really is a plural form of tr()
    // and not some other wording.
    EXPECT_TRUE(untranslated.contains(QLatin1String("(s)"))) << untranslated.toStdString();
}

// The delete action reads the same for 0 and 1, so its form follows the selection and not plain
// English plural rules. The byte count is given a fixed en_US locale, which keeps its number
// format independent of the machine.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluralTexts,
    testing::Values(
        PluralCase{"delete sheet title",
                   [](int n) { return deleteSheetTitle(n); },
                   {QStringLiteral("Delete 0 apps?"), QStringLiteral("Delete 1 app?"),
                    QStringLiteral("Delete 2 apps?")}},
        PluralCase{"deletes finished",
                   [](int n) { return deleteFinishedMessage(deleted(n)); },
                   {QStringLiteral("Deleted 0 apps."), QStringLiteral("Deleted 1 app."),
                    QStringLiteral("Deleted 2 apps.")}},
        PluralCase{"delete action, which names one app when none is selected",
                   [](int n) { return deleteActionText(n); },
                   {QStringLiteral("Delete app"), QStringLiteral("Delete app"), QStringLiteral("Delete apps")}},
        PluralCase{"inspector's selection note",
                   [](int n) { return AppInspector::selectionNote(n); },
                   {QStringLiteral("0 apps selected; showing the first"),
                    QStringLiteral("1 app selected; showing the first"),
                    QStringLiteral("2 apps selected; showing the first")}},
        PluralCase{"byte count",
                   [](int n) { return formatFileBytes(n, QLocale(QStringLiteral("en_US"))); },
                   {QStringLiteral("0 bytes"), QStringLiteral("1 byte"), QStringLiteral("2 bytes")}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
