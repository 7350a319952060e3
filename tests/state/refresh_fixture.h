/*
 * Extends the app state fixture for tests of whole refreshes. Once makeState() has connected its
 * signal handlers, progress texts and delete progress are collected in the order they are
 * published, next to the captured log and the telemetry sink. The free functions build App Store
 * answers and the expected progress texts, so that a test can compare complete lists.
 */
#pragma once

#include "app_state_fixture.h"
#include "capturing_log_writer.h"
#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlecap::test {

using LogLines = QList<CapturingLogWriter::Entry>;

inline void PrintTo(const CapturingLogWriter::Entry &entry, std::ostream *os)
{
    *os << int(entry.level) << ' ' << entry.text.toStdString();
}

// Stands for a cleared progress message, so that a plain list of strings can also show when the
// text went away.
inline const QString noText = QStringLiteral("<none>");

inline QString readingText(const QString &deviceName)
{
    return QStringLiteral("Reading apps from ") + deviceName + u'\u2026';
}

inline const QString checkingText = QStringLiteral("Checking the App Store\u2026");

// One item of a lookup answer in the service's own key names.
inline QJsonObject storeItem(const QString &bundleID, const QString &version,
                             std::optional<QDateTime> currentRelease = std::nullopt)
{
    QJsonObject item{{"trackId", 1}, {"trackName", bundleID}, {"bundleId", bundleID}, {"version", version}};
    // Without a date the key is left out of the item altogether.
    if (currentRelease)
        item.insert("currentVersionReleaseDate", currentRelease->toString(Qt::ISODate));
    return item;
}

// Leaving an app out of `items` is how a test makes the store not know it; the count follows the
// items given.
inline QByteArray storeAnswer(const QList<QJsonObject> &items)
{
    QJsonArray results;
    for (const QJsonObject &item : items)
        results.append(item);
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}})
        .toJson(QJsonDocument::Compact);
}

// The state fixture with the log captured and every progress text and
// delete progress recorded as it is published.
class RefreshTest : public AppStateTest
{
protected:
    void makeState(std::shared_ptr<DeviceProvider> testProvider)
    {
        // The state must exist before its signals can be connected. Using it as the context too
        // ends the connections with it, so a test may destroy the state early.
        AppStateTest::makeState(std::move(testProvider));
        QObject::connect(state.get(), &AppState::progressMessageChanged, state.get(),
                         [this] { texts.append(state->progressMessage().value_or(noText)); });
        QObject::connect(state.get(), &AppState::deleteProgressChanged, state.get(),
                         [this] { progress.append(state->deleteProgress()); });
    }

    void makeState() { makeState(deviceA); }

    // Before any device is selected, so that no refresh follows.
    void turnChecksOff()
    {
        AppSettings settings = state->appSettings();
        settings.checkAppStore = false;
        state->setAppSettings(settings);
        // Drops the calls that the change itself may have sent, so that tests count only what
        // comes later.
        sink->clear();
    }

    void select(const QString &id)
    {
        // Selecting a device asks for a refresh, which settle() then lets run to its end.
        state->setSelectedDeviceID(id);
        settle();
    }

    // The sent calls of one kind ("capture", "recordError", …) as lines.
    QStringList sent(const QString &what) const
    {
        QList<RecordingTelemetrySink::Call> kept;
        for (const auto &call : sink->sent()) {
            if (call.what == what)
                kept.append(call);
        }
        return RecordingTelemetrySink::lines(kept);
    }

    // Builds the expected line from the event itself, so that a test states just the counts. Six
    // apps with one of each class is (device, 6, 1, 1, 1, 1, 1); counts left out are 0.
    static QString deviceConnectedLine(const DeviceDescriptor &device, qint64 apps, qint64 abandoned = 0,
                                       qint64 stale = 0, qint64 gone = 0, qint64 updateAvailable = 0,
                                       qint64 offloaded = 0)
    {
        const TelemetryEvent event = TelemetryEvent::deviceConnected(DeviceSummary{
            device.kind, device.model, device.osVersion, apps, abandoned, stale, gone, updateAvailable, offloaded});
        return RecordingTelemetrySink::Call{QStringLiteral("capture"), event.name(), event.properties(), true}.line();
    }

    ScopedLogCapture log;
    QStringList texts;
    QList<std::optional<DeleteProgress>> progress;
};

} // namespace brindlecap::test
