// What the program keeps about a user's devices is readable by that user
// only: every file it writes is 0600 and every folder it makes 0700,
// whatever the umask.
#include "app_paths.h"
#include "app_settings.h"
#include "app_state_fixture.h"
#include "case_name.h"
#include "umask_scope.h"
#include "local_history_store.h"
#include "lookup_cache.h"
#include "measured_sizes_cache.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sys/stat.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Gives the permission bits, with set-id and sticky bits included, or 0 when the path cannot be
// read. A missing file or folder thus fails a comparison with 0600 or 0700 instead of passing
// unnoticed.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct SaveCase {
    std::string name;
    // Saves into `folder`, which does not exist yet; returns the file written.
    std::function<QString(const QString &folder)> save;

    friend void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }
};

class PrivateFiles : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PrivateFiles, AreForTheOwnerOnlyInNewFoldersForTheOwnerOnly)
{
    // Under this mask a plainly created file gets 0666 & ~022 = 0644 and a folder 0777 & ~022 =
    // 0755, so the modes expected below cannot come from the umask alone.
    const UmaskScope mask(022);
    const QTemporaryDir dir;
    // Neither level exists yet. Saving has to make both, and both are checked, since a private
    // folder under an open parent would be easy to miss.
    const QString parent = dir.filePath("parent");
    const QString folder = parent + "/Brindlecap";

    const QString file = GetParam().save(folder);

    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(parent), 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PrivateFiles,
    ::testing::Values(
        SaveCase{"version history",
                 [](const QString &folder) {
                     const LocalHistoryStore store(LocalHistoryStore::filePathIn(folder, "device"));
                     store.save();
                     return *store.path();
                 }},
        SaveCase{"measured sizes",
                 [](const QString &folder) {
                     MeasuredSizesCache{QDateTime::currentDateTimeUtc(), {}}.save(folder, "device");
                     return folder + "/" + deviceFileName(u"sizes-", u"device");
                 }},
        SaveCase{"lookup cache",
                 [](const QString &folder) {
                     // This case makes the folder itself before the cache saves into it; the other
                     // cases leave that to the calls they test.
                     ensureFolder(folder);
                     LookupCache(folder + "/lookup.json").save();
                     return folder + "/lookup.json";
                 }},
        SaveCase{"settings",
                 [](const QString &folder) {
                     QSettings settings(folder + "/Brindlecap.conf", QSettings::IniFormat);
                     protectSettingsFile(settings);
                     AppSettings().save(settings);
                     return settings.fileName();
                 }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(PrivateSettings, AnExistingFileLosesOthersAccessAndAnExistingFolderKeepsItsMode)
{
    const UmaskScope mask(022);
    const QTemporaryDir dir;
    // QTemporaryDir makes its folder 0700, so without this the last mode check could not tell a
    // kept mode from a tightened one.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QSettings settings(dir.filePath("Brindlecap.conf"), QSettings::IniFormat);
    // Saved without protection first, to get the 0644 file that the rest of the test starts from.
    AppSettings().save(settings);
    ASSERT_EQ(modeOf(settings.fileName()), 0644u);

    protectSettingsFile(settings);
    // Saves once more, so that the mode is checked after a write and not just after the call that
    // sets it.
    AppSettings().save(settings);

    EXPECT_EQ(modeOf(settings.fileName()), 0600u);
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    EXPECT_EQ(AppSettings::load(settings), AppSettings());
}

class PrivateAppState : public AppStateTest {};

TEST_F(PrivateAppState, TheSettingsFileIsProtectedBeforeTheFirstSave)
{
    const UmaskScope mask(022);
    // Put in place before makeState(), so that the state starts with a settings file whose folder
    // does not exist yet.
    defaults = std::make_shared<QSettings>(dir.filePath("config/durmane/Brindlecap.conf"), QSettings::IniFormat);
    makeState();

    AppSettings changed = state->appSettings();
    // Flipping the current value makes the new settings differ whatever the default is, so there
    // is a change to save.
    changed.checkAppStore = !changed.checkAppStore;
    state->setAppSettings(changed);

    EXPECT_EQ(modeOf(defaults->fileName()), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("config/durmane")), 0700u);
    EXPECT_EQ(modeOf(paths.cacheFolder), 0700u);
}

} // namespace
