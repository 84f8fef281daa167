#pragma once
// A label and a one-line edit over the viewport. What the user types is
// validated by the field's kind, stored in the model and signalled; the edit
// shows the model's text only from construction and the user's typing.

#include <VqToolsFramework/ViewportUi/ButtonGroup.h>

#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiTextField : public QWidget
    {
        Q_OBJECT

    public:
        explicit ViewportUiTextField(std::shared_ptr<TextField> textField);

        //! Fits the widget and fixes the edit's width to ViewportUiTextFieldLength pixels.
        void Update();

    private:
        QLabel m_label;
        QLineEdit m_lineEdit;
        QValidator* m_validator = nullptr;
        std::shared_ptr<TextField> m_textField;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
