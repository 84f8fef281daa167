#pragma once
// The Perforce settings dialog: server, user, workspace and character set as
// the client reports them, with a "Work Online" switch. Values fixed elsewhere
// (environment, config file) are shown read-only with a tool tip that says
// where they come from; changed values are written back through the
// connection-request bus. Main thread only: answers arrive through the tick,
// which the dialog runs while it waits for them.

#include <VqToolsFramework/SourceControl/SourceControlAPI.h>

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

namespace VqToolsFramework
{
    class PerforceSettings : public QDialog
    {
        Q_OBJECT
    public:
        explicit PerforceSettings(QWidget* parent = nullptr);
        ~PerforceSettings() override;

        //! The field that shows the key's value; null for any other key.
        QLineEdit* GetControlForSetting(const VQStd::string& key) const;
        void ApplyValueToControl(QLineEdit* control, const SourceControlSettingInfo& info);
        //! Writes the key's value when it changed and may be changed; true when the provider answered with the new value.
        bool ApplySetting(const VQStd::string& key);

    public Q_SLOTS:
        void RetrieveSettings();
        void on_workOnlineCheckbox_toggled(bool newState);
        void Apply();

    private:
        struct Form
        {
            QLineEdit* m_server = nullptr;
            QLineEdit* m_user = nullptr;
            QLineEdit* m_workspace = nullptr;
            QLineEdit* m_charset = nullptr;
            QCheckBox* m_workOnline = nullptr;
            QDialogButtonBox* m_buttons = nullptr;
        };
        void BuildForm();
        //! Runs queued events and tick functions until the condition holds, with the dialog disabled. False when
        //! the dialog was destroyed meanwhile (its window closed): the caller then returns at once.
        bool ShowAndWait(const QString& text, const std::function<bool()>& condition);

        std::unique_ptr<Form> m_form;
        VQStd::unordered_map<VQStd::string, SourceControlSettingInfo> m_settingInfoByKey;
        VQStd::string m_charsetSettingKey = "P4CHARSET";
    };
} // namespace VqToolsFramework
