#include "raw_dump_export.h"

#include "atomic_file_writer.h"
#include "qt_print.h"
#include "raw_dump.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace brindlecap::test {
namespace {

QStringList rowIDs(const QList<AppRow> &rows)
{
    QStringList ids;
    for (const AppRow &row : rows)
        ids.append(row.app.bundleID);
    return ids;
}

// The export over the catalogue on Ada's iPhone, with dialogs that answer
// what the test says and record what they were asked.
class DumpExport : public ::testing::Test
{
protected:
    void SetUp() override { fixture.showCatalogue(); }

    void exportNow() { exportDump(fixture.state(), nullptr, seams()); }

    DumpExportSeams seams()
    {
        DumpExportSeams seams;
        seams.chooseFile = [this](QWidget *, const QString &suggestedName) {
            suggestedNames.append(suggestedName);
            return chooseFile();
        };
        seams.showError = [this](QWidget *, const QString &message) { shownErrors.append(message); };
        return seams;
    }

    QByteArray written() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList dumpedIDs() const
    {
        QStringList ids;
        for (const InstalledApp &app : RawDump::fromJson(QJsonDocument::fromJson(written()).object()).apps)
            ids.append(app.bundleID);
        return ids;
    }

    ViewFixture fixture;
    QTemporaryDir folder;
    QString path = folder.filePath("dump.json");
    std::function<QString()> chooseFile = [this] { return path; };
    QStringList suggestedNames;
    QStringList shownErrors;
};

TEST_F(DumpExport, CancellingWritesAndShowsNothing)
{
    chooseFile = [] { return QString(); };

    exportNow();

    EXPECT_EQ(suggestedNames, QStringList{"Brindlecap-dump.json"});
    EXPECT_EQ(shownErrors, QStringList());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(DumpExport, WritesTheRowsWithTheStatesClock)
{
    exportNow();

    EXPECT_EQ(shownErrors, QStringList());
    const QByteArray bytes = written();
    const QJsonObject dump = QJsonDocument::fromJson(bytes).object();
    ASSERT_FALSE(dump.isEmpty()) << bytes.toStdString();
    // The top-level keys in the file's own order, found by the encoder's
    // indent of four spaces.
    QStringList keys;
    const QRegularExpression topLevelKey(R"re(^    "([^"]+)":)re", QRegularExpression::MultilineOption);
    for (auto it = topLevelKey.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        keys.append(it.next().captured(1));
    EXPECT_EQ(keys, (QStringList{"apps", "device", "exportedAt", "store"}));
    EXPECT_EQ(dump.value("exportedAt").toString(), "2026-12-15T12:00:00Z") << "the fixture's clock";
    EXPECT_EQ(dumpedIDs(), rowIDs(fixture.state().rows()));
    EXPECT_EQ(dump.value("device").toObject().value("id").toString(), devices::adasIPhone);
}

TEST_F(DumpExport, TakesTheRowsAsTheyAreOnceTheDialogHasClosed)
{
    const QList<AppRow> fewer = fixture.state().rows().mid(0, 2);
    ASSERT_EQ(fewer.size(), 2);
    chooseFile = [this, fewer] {
        internals(fixture.state()).setRows(fewer);
        return path;
    };

    exportNow();

    EXPECT_EQ(dumpedIDs(), rowIDs(fewer));
}

TEST_F(DumpExport, AnUnlistedSelectionHasNoDevice)
{
    const QList<AppRow> rows = fixture.state().rows();
    fixture.state().setSelectedDeviceID(QStringLiteral("gone"));
    fixture.settle();
    internals(fixture.state()).setRows(rows);

    exportNow();

    const QJsonObject dump = QJsonDocument::fromJson(written()).object();
    ASSERT_FALSE(dump.isEmpty());
    EXPECT_FALSE(dump.contains("device"));
    EXPECT_EQ(dumpedIDs(), rowIDs(rows));
}

TEST_F(DumpExport, AFailedWriteIsShownOnceWithItsDescription)
{
    QFile plain(folder.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder under a regular file cannot be made, not even by root.
    const QString impossible = folder.filePath("plain.txt/dump.json");
    chooseFile = [impossible] { return impossible; };
    QString expected;
    try {
        writeDump(RawDump{}, impossible);
    } catch (const FileWriteError &error) {
        expected = error.description();
    }
    ASSERT_FALSE(expected.isEmpty());

    exportNow();

    EXPECT_EQ(shownErrors, QStringList{expected});
    EXPECT_FALSE(QFileInfo::exists(impossible));
}

} // namespace
} // namespace brindlecap::test
