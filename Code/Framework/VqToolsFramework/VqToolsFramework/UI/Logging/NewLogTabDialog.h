#pragma once
// The modal dialog that asks for the name and filter of a new log tab. The
// window box lists "All" and the windows the log component knows (the row is
// hidden when it knows none); OK stays disabled while the name is empty.

#include <QDialog>

#include <memory>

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
} // namespace VqToolsFramework::LogPanel
