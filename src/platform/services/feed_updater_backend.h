#pragma once

#include "bounded_reply.h"
#include "updater_backend.h"
#include "version_number.h"

#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace brindlecap {

// Checks an update feed for a newer version and announces it. It never
// fetches the release page and never downloads, writes or runs anything: one
// GET of the feed per check is all it sends. Main thread only.
//
// The feed is a JSON object {"version": "1.4.2", "releasePage": "https://…"};
// other keys are ignored.
class FeedUpdaterBackend : public UpdaterBackend
{
    Q_OBJECT

public:
    // Ours, standing for the update machinery's own storage; not part of the
    // settings record.
    static inline const QString automaticChecksKey = QStringLiteral("Brindlecap.updates.automaticChecks");

    // Usable only with a feed URL that serviceURL accepts and an installed
    // version that parses; otherwise it can never check. A feed answer
    // past the limits is a feed that could not be reached.
    FeedUpdaterBackend(std::optional<QString> feedURL, QString installedVersion, QSettings &settings,
                       QNetworkAccessManager *network = nullptr,
                       ReplyLimits limits = {.idleTimeout = std::chrono::seconds(30)},
                       std::chrono::milliseconds interval = std::chrono::hours(24), QObject *parent = nullptr);

    bool isUsable() const { return m_feed.has_value() && m_installed.has_value(); }

    void start() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override;

private:
    void check(bool userInitiated);
    void finish(QNetworkReply *reply, BoundedReply *bounded, bool userInitiated);
    void fail(const PlatformError &error, bool userInitiated);
    void setCanCheck(bool canCheck);

    std::optional<QUrl> m_feed;
    std::optional<VersionNumber> m_installed;
    QSettings &m_settings;
    QNetworkAccessManager *m_network;
    ReplyLimits m_limits;
    QTimer m_timer;
    bool m_started = false;
    bool m_checking = false;
    bool m_canCheck = false;
};

} // namespace brindlecap
