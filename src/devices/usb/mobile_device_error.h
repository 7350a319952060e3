#pragma once

#include "error.h"

#include <QString>
#include <QtGlobal>

namespace brindlecap {

class MobileDevice;

// A device-framework call that answered a non-zero status.
class MobileDeviceError : public Error
{
public:
    // For errors the framework did not produce (the pairing time-out).
    MobileDeviceError(quint32 code, QString name, QString text);

    // The framework's own name and text for the status. The name string is
    // the framework's and is not released; the text is a copy we release.
    static MobileDeviceError fromStatus(quint32 code, const MobileDevice &md);

    QString typeName() const override { return QStringLiteral("MobileDeviceError"); }

    // What the user is told: the friendly message for well-known codes,
    // else the framework's text, else the description.
    QString userMessage() const;

    quint32 code;
    QString name;
    QString text;
};

// The framework cannot be bound; USB devices are unavailable for the run.
class MobileDeviceUnavailable : public Error
{
public:
    explicit MobileDeviceUnavailable(QString reason)
        : Error(reason)
        , reason(std::move(reason))
    {
    }

    QString typeName() const override { return QStringLiteral("MobileDeviceUnavailable"); }

    QString reason;
};

} // namespace brindlecap
