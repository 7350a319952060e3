/*
 * Builds the settings window's sentences and picker entries from the values passed in, and
 * converts the fallback field between its text and the stored list of codes. The functions keep no
 * state, so the window has to call them again whenever the settings, the devices or the detected
 * storefront change. Country codes are upper-cased for display only; the settings passed in are
 * not altered.
 */
#include "settings_texts.h"

#include "blank_trim.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace brindlecap {

namespace {

// Gives these free functions a tr() in the SettingsWindow context, so their strings are looked up
// beside the window's own; another name here would miss those translations.
struct SettingsText {
    Q_DECLARE_TR_FUNCTIONS(SettingsWindow)
};

QString selectedDeviceSentence(const std::optional<DeviceDescriptor> &device,
                               const std::optional<QString> &deviceStorefront, bool followDeviceStorefront,
                               const LocaleServices &services)
{
    // This check comes first because both later branches read the device's name.
    if (!device)
        return SettingsText::tr("Used once a device is selected. A phone's own App Store country is detected "
                                "from its purchase metadata.");
    if (!deviceStorefront)
        return SettingsText::tr("No App Store country could be detected for %1, so the country above is used.")
            .arg(device->name);
    const QString country = regionDisplayName(*deviceStorefront, services);
    // One arg() call, so that a device name holding "%2" is not filled in.
    return followDeviceStorefront
               ? SettingsText::tr("%1 buys its apps from the %2 App Store, so lookups start there.")
                     .arg(device->name, country)
               : SettingsText::tr("%1 buys its apps from the %2 App Store; the country above is used instead.")
                     .arg(device->name, country);
}

} // namespace

QString regionDisplayName(const QString &code, const LocaleServices &services)
{
    const QString upper = code.toUpper();
    return services.regionName(upper, QLocale()).value_or(upper);
}

// The list is taken by value, so appending leaves the caller's own list as it was.
QList<Storefronts::Region> pickerRegions(QList<Storefronts::Region> regions, const QString &storefront,
                                         const LocaleServices &services)
{
    // The comparison is exact, case included, as the window later finds the current entry by this
    // same code.
    const bool listed = std::any_of(regions.cbegin(), regions.cend(),
                                    [&](const Storefronts::Region &region) { return region.code == storefront; });
    if (!listed)
        regions.append(Storefronts::Region{storefront, regionDisplayName(storefront, services)});
    return regions;
}

QString pickerItemText(const Storefronts::Region &region)
{
    return region.name + QStringLiteral(" (") + region.code.toUpper() + u')';
}

QString storefrontExplanation(const QList<DeviceDescriptor> &devices, const std::optional<QString> &selectedDeviceID,
                              const std::optional<QString> &deviceStorefront, const AppSettings &settings,
                              const LocaleServices &services)
{
    std::optional<DeviceDescriptor> device;
    if (selectedDeviceID) {
        const auto found = std::find_if(devices.cbegin(), devices.cend(),
                                        [&](const DeviceDescriptor &d) { return d.id == *selectedDeviceID; });
        // An ID that matches no listed device leaves this empty, and the text then reads as if
        // nothing were selected.
        if (found != devices.cend())
            device = *found;
    }
    QString text = selectedDeviceSentence(device, deviceStorefront, settings.followDeviceStorefront, services);
    if (!settings.fallbackStorefronts.isEmpty()) {
        QStringList codes;
        for (const QString &code : settings.fallbackStorefronts)
            codes.append(code.toUpper());
        text += u' '
                + SettingsText::tr("Apps not found there are retried in %1 before being called \"Not on App Store\".")
                      .arg(codes.join(u", "));
    }
    return text;
}

QString loadFallbacks(const AppSettings &settings)
{
    // commitFallbacks undoes this join: "us, gb" splits into "us" and " gb", and trimming removes
    // the space.
    return settings.fallbackStorefronts.join(u", ");
}

QStringList commitFallbacks(const QString &text)
{
    QStringList codes;
    // "US, ,gb" gives "us" and "gb". An empty field splits into one empty piece, which is dropped,
    // so committing it clears the list.
    for (const QString &piece : text.split(u',')) {
        const QString code = trimmedOfBlanks(piece).toString().toLower();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

// The window passes this function and staleThresholdLabel as plain function pointers, so both must
// keep the same signature.
QString abandonedThresholdLabel(qint64 months)
{
    return SettingsText::tr("Abandoned after %1 months without a store update").arg(months);
}

QString staleThresholdLabel(qint64 months)
{
    return SettingsText::tr("Stale after %1 months").arg(months);
}

} // namespace brindlecap
