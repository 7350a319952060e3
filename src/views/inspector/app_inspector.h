#pragma once

#include "app_inspector_rows.h"
#include "app_row.h"
#include "device_descriptor.h"
#include "raw_attributes.h"
#include "view_environment.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <optional>
#include <utility>

class QVBoxLayout;

namespace brindlecap {

class DisclosureSection;

// Everything known about the first selected app. It only reads the state:
// its links hand URLs to the desktop.
class AppInspector : public QScrollArea
{
    Q_OBJECT

public:
    // What the inspector shows; it rebuilds only when this changes.
    struct Shown {
        std::optional<AppRow> row;
        qint64 count = 0;
        std::optional<DeviceDescriptor> device;
        std::optional<bool> onIPad;

        bool operator==(const Shown &) const = default;
    };

    // The pane's widths, also the bounds of a width the window restores.
    static constexpr int narrowest = 260;
    static constexpr int widest = 480;
    static constexpr int preferredWidth = 320;

    explicit AppInspector(const ViewEnvironment &env, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const Shown &shown() const { return m_shown; }

    // The content, computed without a widget.
    static QString deviceSectionTitle(const std::optional<DeviceDescriptor> &device);
    static QList<InspectorRow> detailRows(const AppRow &row, const std::optional<DeviceDescriptor> &device,
                                          std::optional<bool> onIPad);
    static QList<InspectorRow> capabilitySections(const AppCapabilities &capabilities, std::optional<bool> onIPad);
    static QList<InspectorLink> links(const AppRow &row);
    // By name in the plain code-point order.
    static QList<std::pair<QString, QString>> attributeRows(const RawAttributes &attributes);
    static QString attributesTitle(qsizetype count);
    static QString selectionNote(qint64 count);

protected:
    void changeEvent(QEvent *event) override;

private:
    Shown currentShown() const;
    void refreshShown();
    void rebuild(bool keepPlace);
    QWidget *buildContent(const AppRow &row);
    QWidget *buildHeader(const AppRow &row);
    QWidget *buildNote();
    QWidget *buildLinks(const AppRow &row);
    QWidget *buildGrid(const QList<InspectorRow> &rows);
    DisclosureSection *buildReleaseNotes(const QString &notes);
    DisclosureSection *buildAttributes(const RawAttributes &attributes);
    void activate(const InspectorLink &link);

    ViewEnvironment m_env;
    Shown m_shown;
    QPointer<DisclosureSection> m_releaseNotes;
    QPointer<DisclosureSection> m_attributes;
    // The width of the detail grid's label column, once it is built.
    int m_labelColumnWidth = 0;
};

} // namespace brindlecap
