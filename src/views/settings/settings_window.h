#pragma once

#include "view_environment.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace brindlecap {

class AppUpdater;

// The settings window: every control takes effect at once by assigning the
// state's whole settings record, except the fallback field, which commits on
// Return. It writes only on the user's own signals, so that showing a change
// made elsewhere never writes it back.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    // `updater` may be null: the Updates section is then left out.
    SettingsWindow(const ViewEnvironment &env, AppUpdater *updater, QWidget *parent = nullptr);

    // The fixed width, and the height that its wrapped texts need there.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename Edit>
    void editSettings(Edit edit);
    // Shows the state's settings and the storefront explanation.
    void sync();
    void setUpdateChecks(bool on);
    void commitFallbackField();
    void applyCaptionColour();
    void fitHeight();

    ViewEnvironment m_env;
    AppUpdater *m_updater;
    QCheckBox *m_shareUsageData = nullptr;
    QCheckBox *m_updateChecks = nullptr;
    QCheckBox *m_checkAppStore = nullptr;
    QCheckBox *m_followDeviceStorefront = nullptr;
    QComboBox *m_storefront = nullptr;
    QLabel *m_explanation = nullptr;
    QLineEdit *m_fallbacks = nullptr;
    QLabel *m_abandonedLabel = nullptr;
    QSpinBox *m_abandonedMonths = nullptr;
    QLabel *m_staleLabel = nullptr;
    QSpinBox *m_staleMonths = nullptr;
    QList<QLabel *> m_captions;
};

} // namespace brindlecap
