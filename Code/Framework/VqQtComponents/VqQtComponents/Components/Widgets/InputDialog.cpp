/*
 * Keeps a validator and a length limit as members and copies them into the dialog's line edit
 * through one helper. Each setter stores its value and calls that helper, which does nothing while
 * there is no line edit, so showing the dialog applies the stored values again. The static getText
 * creates, configures, runs and deletes such a dialog.
 */
#include <VqQtComponents/Components/Widgets/InputDialog.h>

#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace VqQtComponents
{
    InputDialog::InputDialog(QWidget* parent)
        : QInputDialog(parent)
    {
    }

    void InputDialog::SetValidator(QValidator* validator)
    {
        m_validator = validator;
        applyToLineEdit();
    }

    void InputDialog::SetRegularExpressionValidator(const QString& pattern)
    {
        m_validator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
        applyToLineEdit();
    }

    void InputDialog::SetMaxLength(int length)
    {
        m_maxLength = length;
        applyToLineEdit();
    }

    void InputDialog::show()
    {
        QInputDialog::show();
        applyToLineEdit();
    }

    int InputDialog::exec()
    {
        // With no modality set, exec would block the whole application; window modality blocks
        // only the windows the dialog belongs to.
        setWindowModality(Qt::WindowModal);
        // Showing first creates the line edit. The base exec returns only after the dialog has
        // finished, too late to apply anything.
        QInputDialog::show();
        applyToLineEdit();
        return QInputDialog::exec();
    }

    void InputDialog::applyToLineEdit()
    {
        auto* lineEdit = findChild<QLineEdit*>();
        if (!lineEdit)
        {
            return;
        }
        lineEdit->setValidator(m_validator);
        // The default of -1 skips this. A limit of 5 also cuts a longer text already in the edit
        // to 5 characters.
        if (m_maxLength >= 1)
        {
            lineEdit->setMaxLength(m_maxLength);
        }
    }

    QString InputDialog::getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                                 const QString& text, const QString& validationPattern)
    {
        // On the heap: on the stack the dialog would be deleted a second time when its parent is destroyed
        // while it waits. A dialog gone with its parent counts as cancelled.
        const QPointer<InputDialog> dialog = new InputDialog(parent);
        dialog->setWindowTitle(title);
        dialog->setLabelText(label);
        dialog->setTextValue(text);
        dialog->setTextEchoMode(mode);
        if (!validationPattern.isEmpty())
        {
            dialog->SetRegularExpressionValidator(validationPattern);
        }
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
        {
            return QString();
        }
        const QString value = accepted ? dialog->textValue() : QString();
        delete dialog;
        return value;
    }
} // namespace VqQtComponents
