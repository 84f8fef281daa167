/*
 * Shows a text field model as a label beside a line edit and carries the user's typing back into
 * the model. The edit is filled once, in the constructor; after that each edit the validator lets
 * through is stored in the model first and then signalled. Update only adjusts sizes.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiTextField.h>

#include <VqToolsFramework/ViewportUi/ViewportUiInputScope.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLocale>

#include <algorithm>
#include <climits>

VQ_CVAR(int, ViewportUiTextFieldLength, 35, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The pixel length of the text field part of a ViewportUiTextField");

namespace VqToolsFramework::ViewportUi::Internal
{
    // The label and the edit are members as well as Qt children: they are destroyed before the
    // QWidget base and leave its child list then, so Qt does not delete them again.
    ViewportUiTextField::ViewportUiTextField(std::shared_ptr<TextField> textField)
        : QWidget(nullptr)
        , m_label(this)
        , m_lineEdit(this)
        , m_textField(std::move(textField))
    {
        setContentsMargins(0, 0, 0, 0);
        m_label.setText(QString::fromUtf8(m_textField->m_labelText.c_str()));
        const VQStd::string& fieldText = m_textField->m_fieldText;
        // The length is capped because Qt takes it as an int here. Setting text from code does not
        // emit textEdited, so the default text signals nothing.
        m_lineEdit.setText(QString::fromUtf8(fieldText.data(), static_cast<int>(std::min<size_t>(fieldText.size(), INT_MAX))));

        auto* layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignLeft);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetMaximumSize);
        layout->addWidget(&m_label);
        layout->addWidget(&m_lineEdit);

        switch (m_textField->m_validationType)
        {
        case TextFieldValidationType::Int:
            m_validator = new QIntValidator(&m_lineEdit);
            break;
        case TextFieldValidationType::Double:
            m_validator = new QDoubleValidator(&m_lineEdit);
            break;
        default:
            break;
        }
        if (m_validator)
        {
            // The text is read as a plain number: a point for decimals and no group separators, whatever the user's locale.
            QLocale plain = QLocale::c();
            plain.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
            m_validator->setLocale(plain);
        }
        // Null for the other kinds, which then accept any text. A validator still lets unfinished
        // input through: an Int field can hold "-" or nothing, and that text reaches the model
        // too.
        m_lineEdit.setValidator(m_validator);

        std::weak_ptr<TextField> model = m_textField;
        connect(&m_lineEdit, &QLineEdit::textEdited, this,
            [model](const QString& text)
            {
                if (auto field = model.lock())
                {
                    const ViewportUiInputScope key;
                    // UTF-8, as every reader of the model takes it, whatever the system's own codec; by length, so
                    // that the text is kept whole.
                    const QByteArray utf8 = text.toUtf8();
                    // Stored before the signal, so a handler that reads the model sees the new
                    // text.
                    field->m_fieldText.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
                    field->m_textEditedEvent.Signal(field->m_fieldText);
                }
            });
    }

    void ViewportUiTextField::Update()
    {
        resize(minimumSizeHint());
        // The console variable is read on each call, so a changed length applies at the next
        // Update.
        m_lineEdit.setFixedWidth(ViewportUiTextFieldLength);
    }
} // namespace VqToolsFramework::ViewportUi::Internal
