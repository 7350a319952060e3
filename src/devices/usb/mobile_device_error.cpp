/*
 * Builds the errors for failed framework calls and picks the text shown to the user. fromStatus
 * asks the framework for a name and a text, and the constructor folds them into the description
 * given to the Error base.
 */
#include "mobile_device_error.h"

#include "md_values.h"
#include "mobile_device.h"

namespace brindlecap {

namespace {

QString hex(quint32 code)
{
    return QStringLiteral("0x") + QString::number(code, 16);
}

QString describe(quint32 code, const QString &name, const QString &text)
{
    // Code 0xe8000084 with name N and text T gives "N (0xe8000084): T"; with no text it stops
    // after the bracket.
    QString description = name + QStringLiteral(" (") + hex(code) + QLatin1Char(')');
    if (!text.isEmpty())
        description += QStringLiteral(": ") + text;
    return description;
}

} // namespace

// The base is initialised first, so describe reads name and text before the members move them
// away.
MobileDeviceError::MobileDeviceError(quint32 code, QString name, QString text)
    : Error(describe(code, name, text))
    , code(code)
    , name(std::move(name))
    , text(std::move(text))
{
}

MobileDeviceError MobileDeviceError::fromStatus(quint32 code, const MobileDevice &md)
{
    const char *symbolic = md.errorStringFn(code);
    QString name = symbolic ? QString::fromUtf8(symbolic) : hex(code);
    const OwnedValue copied(md.copyErrorText(code));
    QString text = bc_kind(copied.get()) == BC_STRING ? plistFromValue(copied.get()).toString() : QString();
    return MobileDeviceError(code, std::move(name), std::move(text));
}

QString MobileDeviceError::userMessage() const
{
    if (auto friendly = MobileDevice::friendlyMessage(code))
        return *friendly;
    return text.isEmpty() ? description() : text;
}

} // namespace brindlecap
