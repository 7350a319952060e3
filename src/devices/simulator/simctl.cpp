/*
 * Runs the simulator command-line tool to list devices, list a simulator's apps and uninstall an
 * app, and turns the device list's JSON into SimulatorDevice values. Each coroutine builds its
 * arguments, awaits the replaceable tools.run and works on the captured output; a UDID or bundle
 * ID is checked before the process that takes it is started. Device JSON goes through documentRoot
 * to parseBootedDevices, which decodes entry by entry in a background job. No state is kept
 * between calls.
 */
#include "simctl.h"

#include "background.h"
#include "invalid_tool_argument.h"
#include "json_read.h"
#include "sent_text.h"
#include "text_order.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace brindlecap::Simctl {

namespace {

// Outside data (a UDID, a bundle ID) must never become a tool option.
void refuseOptionLikeArguments(const QString &executable, const QStringList &arguments,
                               const QStringList &fromOutside)
{
    // Only the outside values are checked, since the code's own arguments, such as plutil's
    // "-convert", rightly begin with a hyphen. The full argument list serves only to name the
    // command in the error.
    for (const QString &argument : fromOutside) {
        if (argument.startsWith(QLatin1Char('-')))
            throw InvalidToolArgument(ProcessRunner::commandText(executable, arguments));
    }
}

QJsonValue documentRoot(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(withLeadingByteOrderMarksEscaped(json), &error);
    if (error.error != QJsonParseError::NoError)
        json::throwDataCorrupted({}, QStringLiteral("The device list is not valid JSON: ") + error.errorString());
    if (document.isObject())
        return document.object();
    // An array is handed on as an array: QJsonDocument::object() would give an empty object for it
    // and hide the wrong root type from the caller's check.
    if (document.isArray())
        return document.array();
    return QJsonValue();
}

SimulatorDevice bootedDevice(const QJsonObject &entry, const QString &runtime, const QStringList &path)
{
    SimulatorDevice device;
    device.udid = json::requiredString(entry, QStringLiteral("udid"), path);
    device.name = json::requiredString(entry, QStringLiteral("name"), path);
    device.state = json::requiredString(entry, QStringLiteral("state"), path);
    // Read for its type only: an unavailable simulator that is booted is listed.
    json::optionalBool(entry, QStringLiteral("isAvailable"), path);
    const std::optional<QString> dataPath = json::optionalString(entry, QStringLiteral("dataPath"), path);
    device.runtimeName = runtimeName(runtime);
    // Without a dataPath the folder follows from the UDID: "ABC" gives
    // Library/Developer/CoreSimulator/Devices/ABC/data under the home folder.
    device.dataRoot = QUrl::fromLocalFile(dataPath ? *dataPath
                                                   : QDir::homePath() + QStringLiteral("/Library/Developer/CoreSimulator/Devices/")
                                                         + device.udid + QStringLiteral("/data"));
    return device;
}

} // namespace

QList<SimulatorDevice> parseBootedDevices(const QByteArray &json)
{
    const QJsonObject top = json::asObject(documentRoot(json), {});
    const QJsonObject runtimes = json::requiredObject(top, QStringLiteral("devices"), {});
    const QStringList runtimesPath{QStringLiteral("devices")};

    // Every entry is decoded before any is kept, so that one bad entry
    // anywhere fails the whole list.
    QList<SimulatorDevice> booted;
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
        const QStringList runtimePath = json::appended(runtimesPath, it.key());
        const QJsonArray entries = json::asArray(it.value(), runtimePath);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The path grows with the nesting (devices, runtime key, index), so that a decoding
            // error can name the entry at fault.
            const QStringList entryPath = json::appended(runtimePath, i);
            SimulatorDevice device = bootedDevice(json::asObject(entries.at(i), entryPath), it.key(), entryPath);
            if (device.state == QLatin1String("Booted"))
                booted.append(std::move(device));
        }
    }
    // Stable, so simulators of the same name keep the list's order: by runtime key, as QJsonObject
    // iterates in key order, then by position in the runtime's array.
    std::stable_sort(booted.begin(), booted.end(),
                     [](const SimulatorDevice &a, const SimulatorDevice &b) { return codePointLess(a.name, b.name); });
    return booted;
}

QString runtimeName(const QString &runtimeIdentifier)
{
    QString rest = runtimeIdentifier;
    rest.remove(QStringLiteral("com.apple.CoreSimulator.SimRuntime."));

    // Leading hyphens are skipped so that the cut falls after a name: "iOS-17-2" is cut at index 3
    // into "iOS" and "17-2", whose hyphen then becomes a dot.
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start) == QLatin1Char('-'))
        ++start;
    const qsizetype cut = rest.indexOf(QLatin1Char('-'), start);
    // With no name, no hyphen after it or nothing behind that hyphen ("iOS", "iOS-"), there is no
    // version to split off, and only the prefix is removed.
    if (start == rest.size() || cut < 0 || cut == rest.size() - 1)
        return rest;
    QString version = rest.mid(cut + 1);
    version.replace(QLatin1Char('-'), QLatin1Char('.'));
    return rest.mid(start, cut - start) + QLatin1Char(' ') + version;
}

QCoro::Task<QList<SimulatorDevice>> bootedDevices(SimulatorTools tools)
{
    // Arguments are named locals (docs/named-tasks-before-co_await.md).
    const QStringList arguments{QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                                QStringLiteral("-j")};
    const ProcessRunner::Result result = co_await tools.run(tools.xcrun, arguments, std::nullopt);
    // The listing can be long, and the poll and the command line call this
    // from the main thread.
    auto parse = [json = result.stdoutBytes] { return parseBootedDevices(json); };
    co_return co_await runInBackground(std::move(parse));
}

QCoro::Task<QByteArray> listApps(QString udid, SimulatorTools tools)
{
    const QStringList listArguments{QStringLiteral("simctl"), QStringLiteral("listapps"), udid};
    refuseOptionLikeArguments(tools.xcrun, listArguments, {udid});
    const ProcessRunner::Result list = co_await tools.run(tools.xcrun, listArguments, std::nullopt);
    const QStringList convertArguments{QStringLiteral("-convert"), QStringLiteral("json"), QStringLiteral("-o"),
                                       QStringLiteral("-"), QStringLiteral("-")};
    // "-o -" sends the result to standard output and the last "-" makes plutil read standard
    // input, which is fed the first tool's output.
    const ProcessRunner::Result converted = co_await tools.run(tools.plutil, convertArguments, list.stdoutBytes);
    co_return converted.stdoutBytes;
}

QCoro::Task<void> uninstall(QString udid, QString bundleID, SimulatorTools tools)
{
    const QStringList arguments{QStringLiteral("simctl"), QStringLiteral("uninstall"), udid, bundleID};
    refuseOptionLikeArguments(tools.xcrun, arguments, {udid, bundleID});
    co_await tools.run(tools.xcrun, arguments, std::nullopt);
}

} // namespace brindlecap::Simctl
