#pragma once

#include "app_tab.h"
#include "symbol_icon.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

namespace brindlecap {

// What an empty state shows, and which state it is.
struct EmptyStateContent {
    Q_GADGET

public:
    enum class Kind { noDevice, error, waitingForTrust, loading, noApps, nothingHere, searchEmpty, noAppSelected };
    Q_ENUM(Kind)

    Kind kind = Kind::noDevice;
    std::optional<Symbol> symbol;
    bool spinner = false;
    QString title;
    QString description;
    // Empty: no button.
    QString actionTitle;

    bool operator==(const EmptyStateContent &) const = default;
};

// The placeholder that fills the window's content area when there is no
// table to show: a symbol (or a spinner), a title, a description and
// perhaps a button, centred.
class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    // The states of the device itself.
    struct NoDevice {
        std::optional<QString> reason;
        bool operator==(const NoDevice &) const = default;
    };
    struct Error {
        QString message;
        bool operator==(const Error &) const = default;
    };
    struct WaitingForTrust {
        bool operator==(const WaitingForTrust &) const = default;
    };
    struct Loading {
        bool operator==(const Loading &) const = default;
    };
    using Kind = std::variant<NoDevice, Error, WaitingForTrust, Loading>;

    // The action runs once per click of the button.
    explicit EmptyStateView(const EmptyStateContent &content, std::function<void()> action = {},
                            QWidget *parent = nullptr);

    const EmptyStateContent &content() const { return m_content; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The description fades with the window text colour, so it follows a
    // palette change.
    void applyColors();

    EmptyStateContent m_content;
    std::function<void()> m_action;
};

// The device states; "Try Again" only with a retry action. Reasons and
// error texts come from the device layer and are shown as they are.
EmptyStateContent emptyStateContent(const EmptyStateView::Kind &kind, bool hasRetry);
// The device reports no apps.
EmptyStateContent noAppsContent();
// The current tab holds no rows.
EmptyStateContent nothingHereContent(const AppTab &tab);
// Nothing matches the search text, which is named as typed.
EmptyStateContent searchEmptyContent(const QString &searchText);

} // namespace brindlecap
