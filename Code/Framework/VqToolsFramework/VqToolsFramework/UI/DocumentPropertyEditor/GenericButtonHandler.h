#pragma once
// The handler widget of GenericButton nodes: a flat tool button showing the
// node's ButtonText that, when clicked, invokes the callback held in the node's
// OnActivate attribute. A click on a button without a node, or on one whose
// node has no callback, does nothing.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>

#include <VqCore/DOM/DomValue.h>

#include <QToolButton>

namespace VqToolsFramework
{
    class GenericButtonHandler : public PropertyHandlerWidget<QToolButton>
    {
    public:
        GenericButtonHandler();

        QWidget* GetWidget() override { return this; }
        void SetValueFromDom(const VQ::Dom::Value& node) override;
        //! Forgets the node; the button may then show another.
        bool ResetToDefaults() override;
        //! Virtual so that a derived button's own version runs on a click.
        virtual void OnClicked();

    protected:
        //! Holds a click back until the tool button is done with its release.
        void mouseReleaseEvent(QMouseEvent* event) override;

        VQ::Dom::Value m_node;

    private:
        bool m_inMouseRelease = false;
        bool m_clickPending = false;
    };
} // namespace VqToolsFramework
