#pragma once

#include "app_settings.h"
#include "device_descriptor.h"
#include "locale_services.h"
#include "storefronts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The settings window's texts and the fallback field's parsing, apart from
// any widget.
namespace brindlecap {

// The locale's name for a storefront code, else the code in upper case.
QString regionDisplayName(const QString &code, const LocaleServices &services = icuLocaleServices());

// The countries the picker offers: `regions`, plus the stored storefront at
// the end when the list lacks it, so that it always stays selectable.
QList<Storefronts::Region> pickerRegions(QList<Storefronts::Region> regions, const QString &storefront,
                                         const LocaleServices &services = icuLocaleServices());

// "Germany (DE)".
QString pickerItemText(const Storefronts::Region &region);

// Which country the lookups use for the selected device, and where they go
// next when an app is not found.
QString storefrontExplanation(const QList<DeviceDescriptor> &devices, const std::optional<QString> &selectedDeviceID,
                              const std::optional<QString> &deviceStorefront, const AppSettings &settings,
                              const LocaleServices &services = icuLocaleServices());

// The fallback field's text: the stored codes as they are, joined by ", ".
QString loadFallbacks(const AppSettings &settings);

// The codes the user typed: split at commas, blanks and tabs trimmed at both
// ends (line breaks kept), lower-cased; empty pieces dropped, order and
// duplicates kept, nothing checked against the known regions.
QStringList commitFallbacks(const QString &text);

QString abandonedThresholdLabel(qint64 months);
QString staleThresholdLabel(qint64 months);

} // namespace brindlecap
