#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <cstring>
#include <utility>
#include <string_view>

namespace VqToolsFramework
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    GenericButtonHandler::GenericButtonHandler()
    {
        setAutoRaise(true);
        connect(this, &QToolButton::clicked, this, [this]() {
            if (m_inMouseRelease)
            {
                m_clickPending = true;
                return;
            }
            OnClicked();
        });
    }

    void GenericButtonHandler::mouseReleaseEvent(QMouseEvent* event)
    {
        // The tool button signals the click from inside its release and goes on with its own state afterwards. A
        // callback that closes the editor frees this button, so the click is handled once the release is over,
        // and nothing here is touched after it.
        m_inMouseRelease = true;
        m_clickPending = false;
        QToolButton::mouseReleaseEvent(event);
        m_inMouseRelease = false;
        if (std::exchange(m_clickPending, false))
        {
            OnClicked();
        }
    }

    void GenericButtonHandler::SetValueFromDom(const VQ::Dom::Value& node)
    {
        m_node = node;
        const std::string_view text = Nodes::GenericButton::ButtonText.ReadFromNode(node).value_or(std::string_view());
        // Up to the first NUL, as a C string would read.
        const std::size_t end = text.find('\0');
        const std::string_view shown = end == std::string_view::npos ? text : text.substr(0, end);
        setText(QString::fromUtf8(shown.data(), static_cast<int>(shown.size())));
    }

    bool GenericButtonHandler::ResetToDefaults()
    {
        m_node = VQ::Dom::Value();
        return true;
    }

    void GenericButtonHandler::OnClicked()
    {
        // The outcome is not shown: a node without a callback simply does nothing. The callbacks are walked in a
        // copy: one of them may reset this button, show it another node or destroy it.
        const VQ::Dom::Value node = m_node;
        (void)Nodes::GenericButton::OnActivate.InvokeOnDomNode(node);
    }
} // namespace VqToolsFramework
