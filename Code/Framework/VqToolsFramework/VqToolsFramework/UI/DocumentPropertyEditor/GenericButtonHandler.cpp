#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <cstring>
#include <string_view>

namespace VqToolsFramework
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    GenericButtonHandler::GenericButtonHandler()
    {
        setAutoRaise(true);
        connect(this, &QToolButton::clicked, this, [this]() { OnClicked(); });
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
        // The outcome is not shown: a node without a callback simply does nothing.
        (void)Nodes::GenericButton::OnActivate.InvokeOnDomNode(m_node);
    }
} // namespace VqToolsFramework
