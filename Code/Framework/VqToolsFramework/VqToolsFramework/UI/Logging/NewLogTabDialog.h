#pragma once
// The modal dialog that asks for the name and filter of a new log tab. The
// window box lists "All" and the windows the log component knows (the row is
// hidden when it knows none); OK stays disabled while the name is empty.

#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace VqToolsFramework::LogPanel
{
    class NewLogTabDialog : public QDialog
    {
        Q_OBJECT
    public:
        explicit NewLogTabDialog(QWidget* parent = nullptr);
        ~NewLogTabDialog() override;

        // The results, valid once the dialog was accepted.
        QString m_windowName;
        QString m_textFilter;
        QString m_tabName;
        bool m_checkError = true;
        bool m_checkWarning = true;
        bool m_checkNormal = true;
        bool m_checkDebug = true;

        struct Form
        {
            QGridLayout* gridLayout;
            QLabel* nameLabel;
            QLineEdit* tabNameEdit;
            QLabel* windowNameBoxLabel;
            QComboBox* windowNameBox;
            QLabel* filterLabel;
            QLineEdit* filterEdit;
            QLabel* moreOptionsLabel;
            QCheckBox* checkNormal;
            QCheckBox* checkWarning;
            QCheckBox* checkError;
            QCheckBox* checkDebug;
            QDialogButtonBox* buttonBox;
        };
        const Form& GetForm() const { return *m_form; }

    public Q_SLOTS:
        void attemptAccept();

    private:
        std::unique_ptr<Form> m_form;
    };

    //! Asks for a new tab with the dialog as the panel's child: the settings once the user accepts, nothing when
    //! the dialog is cancelled or the panel goes while it is open (the dialog goes with it, and neither is
    //! touched again).
    std::optional<TabSettings> AskForNewTab(QWidget* panel);
} // namespace VqToolsFramework::LogPanel
