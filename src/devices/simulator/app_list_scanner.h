#pragma once

#include "installed_app.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlecap::AppListScanner {

// The wanted apps of a simulator's app list (the JSON text that
// SimctlAppRecord::records decodes), each as SimctlAppRecord::locatedApp
// gives it, in the list's key order. Measuring sizes lists every app again
// for each small chunk, and decoding the whole list each time costs far more
// than the few folders wanted from it.
//
// The text is still checked whole: every byte, every record's known fields
// and their types. Wherever the scanner is not sure that the decoding would
// give the same apps (a text it finds malformed, or a form it leaves to the
// decoder: escaped or duplicate keys, a byte order mark, numbers beyond its
// simple form, raw control characters, deep nesting), it answers nullopt and
// the caller decodes the text whole, which then decides, errors included.
std::optional<QList<InstalledApp>> locatedApps(QByteArrayView json, const QSet<QString> &wanted);

} // namespace brindlecap::AppListScanner
