#pragma once
// A text input dialog whose line edit can be given a validator and a maximum
// length; the settings are applied whenever they change and when the dialog is
// shown, since the line edit exists only once the dialog has laid itself out.
//
// GUI thread only.

#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace VqQtComponents
{
    class InputDialog : public QInputDialog
    {
        Q_OBJECT
    public:
        explicit InputDialog(QWidget* parent = nullptr);

        //! Not owned; null clears the validator. One its owner deletes is dropped.
        void SetValidator(QValidator* validator);
        //! A validator for the pattern, owned by the dialog. An earlier validator stays alive.
        void SetRegularExpressionValidator(const QString& pattern);
        //! Values below 1 leave the line edit's own limit.
        void SetMaxLength(int length);

        void show();
        int exec() override;

        //! The entered text, or an empty text when the dialog is cancelled or destroyed with its parent. An empty
        //! pattern validates nothing.
        static QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                               const QString& text, const QString& validationPattern);

    private:
        void applyToLineEdit();

        // Guarded: the caller may delete its validator while the dialog lives.
        QPointer<QValidator> m_validator;
        int m_maxLength = -1;
    };
} // namespace VqQtComponents
