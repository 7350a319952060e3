/*
 * Runs lupdate over the sources into a temporary .ts file, picks out the messages marked as
 * plural, and looks each one up in the compiled English translation with the counts 1 and 2. The
 * scan's list drives the test, so a newly counted text is covered without being named here.
 * Context, source text and comment are kept together because they form the key of the lookup.
 */
#include "translations.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace brindlecap {
namespace {

struct CountedText {
    QString context;
    QByteArray source;
    QByteArray comment;
};

// Every text of the sources that tr() counts with a number, as lupdate finds
// it: the same scan that refreshes the English translation.
QList<CountedText> countedTextsInSources(const QString &tsPath)
{
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(BRINDLECAP_LUPDATE),
                  {QStringLiteral("-pluralonly"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-source-language"), QStringLiteral("en"), QStringLiteral("-target-language"),
                   QStringLiteral("en"), QStringLiteral(BRINDLECAP_SOURCE_DIR "/src"), QStringLiteral("-ts"), tsPath});
    // EXPECT, since the ASSERT macros cannot be used in a function that returns a value. The
    // caller refuses an empty list, which would otherwise pass with nothing checked.
    EXPECT_TRUE(lupdate.waitForFinished(60000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    QFile file(tsPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QList<CountedText> texts;
    QString context;
    CountedText current;
    bool counted = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A context's name comes before its messages, and a message's source before its comment,
        // so append() takes the latest context and last() is the message being read.
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message")
            counted = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        else if (counted && xml.name() == u"source")
            texts.append({context, xml.readElementText().toUtf8(), {}});
        else if (counted && xml.name() == u"comment")
            texts.last().comment = xml.readElementText().toUtf8();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// A text counted with %n that the English file lacks prints as "1 app(s)":
// this fails until translations/brindlecap_en.ts holds its forms.
TEST(Translations, EveryCountedTextOfTheSourcesHasEnglishForms)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QList<CountedText> texts = countedTextsInSources(folder.filePath(QStringLiteral("sources.ts")));
    ASSERT_FALSE(texts.isEmpty());

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/brindlecap/i18n/brindlecap_en.qm")));
    for (const CountedText &text : texts) {
        const QByteArray context = text.context.toUtf8();
        const char *comment = text.comment.isEmpty() ? nullptr : text.comment.constData();
        const QString one = english.translate(context.constData(), text.source.constData(), comment, 1);
        const QString two = english.translate(context.constData(), text.source.constData(), comment, 2);
        SCOPED_TRACE(text.context.toStdString() + " / " + text.source.toStdString());
        EXPECT_FALSE(one.isEmpty()) << "no English forms: refresh the .ts as the README's For developers says";
        EXPECT_FALSE(two.isEmpty());
        // QTranslator leaves %n in the text, so these differ only when the forms do, as in "%n
        // app" and "%n apps"; a plural copied from the singular fails.
        EXPECT_NE(one, two);
    }
}

} // namespace
} // namespace brindlecap
