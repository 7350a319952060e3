#include "raw_dump_export.h"

#include "atomic_file_writer.h"
#include "json_encoder.h"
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

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A program at the other end of a FIFO that takes a page now and then: each
// wait is short, the whole would take minutes. The clock of the write moves
// 4.5 seconds with every page read, so the export fails once it has let the
// reader have the window for longer than it allows, however the threads run.
TEST_F(DumpExport, AReaderTooSlowForTheWholeFailsTheExportWithAnAlert)
{
    path = folder.filePath("dump.fifo");
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
    const int readEnd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    // The smallest pipe, so that the catalogue's dump fills it many times.
    constexpr int page = 4096;
    ASSERT_EQ(::fcntl(readEnd, F_SETPIPE_SZ, page), page);
    ASSERT_GT(sharedJSONEncoder().encode(QJsonDocument(toJson(makeDump({}, std::nullopt, fixture.state().rows(),
                                                                          QDateTime())))).size(),
              4 * page);
    std::atomic<std::chrono::steady_clock::rep> elapsed = 0;
    std::atomic<bool> exportDone = false;
    std::thread reader([&] {
        char buffer[page];
        for (;;) {
            const bool done = exportDone;
            if (::read(readEnd, buffer, sizeof buffer) > 0)
                elapsed += std::chrono::steady_clock::duration(std::chrono::milliseconds(4500)).count();
            else if (done)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    DumpExportSeams slowSeams = seams();
    slowSeams.writeClock = [&] { return start + std::chrono::steady_clock::duration(elapsed.load()); };

    exportDump(fixture.state(), nullptr, slowSeams);
    exportDone = true;
    reader.join();
    ::close(readEnd);

    EXPECT_EQ(shownErrors,
              QStringList{"Could not write \"" + path + "\": the program reading it did not take the data in time"});
    struct stat status {};
    ASSERT_EQ(::lstat(encoded.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

} // namespace
} // namespace brindlecap::test
