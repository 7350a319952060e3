#pragma once

#include <QString>

namespace brindlecap {

// The lines the program writes to its log. A closed set, so that no device
// name, path or error text can be composed into a line that is also forwarded
// to the remote log, which no filter checks.
enum class LogMessage {
    deviceReadFailed,
    appStoreLookupsFailed,
    deletesFailed,
    updateFailed,
    settingsFileUnusable,
    stateFileNotRegular,
};

inline QString text(LogMessage message)
{
    switch (message) {
    case LogMessage::deviceReadFailed: return QStringLiteral("Reading apps from a device failed");
    case LogMessage::appStoreLookupsFailed: return QStringLiteral("Some App Store lookups failed");
    case LogMessage::deletesFailed: return QStringLiteral("Some deletes failed");
    case LogMessage::updateFailed: return QStringLiteral("An update failed");
    case LogMessage::settingsFileUnusable:
        return QStringLiteral("The settings file is not a regular file of a sane size; settings are kept in memory "
                              "for this run");
    case LogMessage::stateFileNotRegular:
        return QStringLiteral("A history or sizes file is not a regular file; it was left as it is and not saved");
    }
    Q_UNREACHABLE();
}

} // namespace brindlecap
