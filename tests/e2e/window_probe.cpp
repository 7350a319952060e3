// Linked into brindlecap-fakes only, in place of the shipped program's
// window_started.cpp: once the main window has read its device, it prints
// what the window shows as one JSON line and closes the window.
#include "window_started.h"

#include "app_table.h"
#include "main_window.h"
#include "standard_streams.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace brindlecap {

namespace {

constexpr int pollMilliseconds = 50;
constexpr qint64 giveUpMilliseconds = 30000;

MainWindow *findMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

QStringList shownNames(const AppTable *table)
{
    QStringList names;
    if (!table || !table->model())
        return names;
    const QAbstractItemModel *model = table->model();
    int nameColumn = -1;
    for (int column = 0; column < model->columnCount() && nameColumn < 0; ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("Name"))
            nameColumn = column;
    }
    if (nameColumn < 0)
        return names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, nameColumn).data(Qt::DisplayRole).toString());
    return names;
}

bool exportEnabled(const MainWindow &window)
{
    for (const QAction *menu : window.menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (const QAction *item : menu->menu()->actions()) {
            // The item's mnemonic mark is not part of what it reads.
            if (QString(item->text()).remove(u'&') == QStringLiteral("Export Raw Device Data\u2026"))
                return item->isEnabled();
        }
    }
    return false;
}

// Counted with tr()'s plural forms: it reads "Delete app" only when the
// program has installed its English translation.
QString deleteActionText(const MainWindow &window)
{
    for (const QToolBar *toolbar : window.findChildren<QToolBar *>()) {
        for (const QAction *action : toolbar->actions()) {
            if (action->property("symbol").toString() == QLatin1String("trash"))
                return action->text();
        }
    }
    return QString();
}

bool refreshEnded(const MainWindow &window)
{
    const auto *subtitle = window.findChild<QLabel *>(QStringLiteral("subtitle"));
    return !shownNames(window.table()).isEmpty() && subtitle && subtitle->text().isEmpty();
}

void report(const MainWindow &window)
{
    const auto *switcher = window.findChild<QToolButton *>(QStringLiteral("deviceSwitcher"));
    const QJsonObject shown{
        {QStringLiteral("windowTitle"), window.windowTitle()},
        {QStringLiteral("device"), switcher ? switcher->text() : QString()},
        {QStringLiteral("rows"), QJsonArray::fromStringList(shownNames(window.table()))},
        {QStringLiteral("exportEnabled"), exportEnabled(window)},
        {QStringLiteral("deleteAction"), deleteActionText(window)},
    };
    writeStandardOutput(QJsonDocument(shown).toJson(QJsonDocument::Compact) + '\n');
}

void installWindowProbe()
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock] {
        MainWindow *window = findMainWindow();
        if (clock->elapsed() > giveUpMilliseconds) {
            timer->stop();
            if (window)
                report(*window);
            QCoreApplication::exit(3);
            return;
        }
        if (!window || !window->isVisible() || !refreshEnded(*window))
            return;
        timer->stop();
        report(*window);
        // Ends through the ordinary path: the last window closed quits.
        window->close();
    });
    timer->start(pollMilliseconds);
}

} // namespace

void onWindowStarted()
{
    // Only the end-to-end runs ask for the probe; otherwise the test variant
    // keeps its window open over the fakes like the shipped one.
    if (qEnvironmentVariable("BRINDLECAP_WINDOW_PROBE") == QLatin1String("1"))
        installWindowProbe();
}

} // namespace brindlecap
