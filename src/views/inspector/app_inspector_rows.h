#pragma once

#include "store_links.h"
#include "symbol_icon.h"

#include <QString>
#include <QUrl>

namespace brindlecap {

// One line of the inspector's detail grid. A section row carries its title
// as written; the widget upper-cases it.
struct InspectorRow {
    enum class Kind { section, plain, tooltip };

    Kind kind = Kind::plain;
    QString label;
    QString value;
    QString tooltip;
    bool first = false;

    static InspectorRow section(const QString &title, bool first = false);
    static InspectorRow plain(const QString &label, const QString &value);
    // The value is cut to a few lines, so the tooltip carries what is hidden.
    static InspectorRow withTooltip(const QString &label, const QString &value, const QString &tooltip);

    bool operator==(const InspectorRow &) const = default;
};

// One of the links under the inspector's header. The URL is always a web URL.
struct InspectorLink {
    using Kind = StoreLink::Kind;

    Kind kind = Kind::appStore;
    QString text;
    QString secondary; // shown beside the link, in the secondary colour
    QUrl url;
    QString tooltip;
    Symbol symbol = Symbol::storefront;

    bool operator==(const InspectorLink &) const = default;
};

} // namespace brindlecap
