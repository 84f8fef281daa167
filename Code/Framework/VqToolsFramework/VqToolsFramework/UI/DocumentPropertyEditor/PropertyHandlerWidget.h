#pragma once
// What every handler widget of the document property editor offers: the Qt
// widget that edits a PropertyEditor node, a way to show a node's value, a reset
// for reuse from a pool, a search filter and its ends in the tab order. Concrete
// handlers derive from PropertyHandlerWidget over the Qt widget class they are.

#include <VqCore/DOM/DomValue.h>

#include <QString>
#include <QWidget>

#include <utility>

namespace VqToolsFramework
{
    class PropertyHandlerWidgetInterface
    {
    public:
        virtual ~PropertyHandlerWidgetInterface() = default;

        virtual QWidget* GetWidget() = 0;
        //! Shows the PropertyEditor node.
        virtual void SetValueFromDom(const VQ::Dom::Value& node) = 0;
        //! True when the handler is back to its default state and may be shown again for another node;
        //! a handler that answers false is deleted instead of pooled.
        virtual bool ResetToDefaults() { return false; }
        virtual void SetFilter(const QString& /*filter*/) {}
        virtual QWidget* GetFirstInTabOrder() { return GetWidget(); }
        virtual QWidget* GetLastInTabOrder() { return GetWidget(); }
    };

    //! A handler that is itself the Qt widget it shows.
    template<class WidgetType>
    class PropertyHandlerWidget
        : public WidgetType
        , public PropertyHandlerWidgetInterface
    {
    public:
        template<class... Args>
        explicit PropertyHandlerWidget(Args&&... args)
            : WidgetType(std::forward<Args>(args)...)
        {
        }

        QWidget* GetWidget() override { return this; }
    };
} // namespace VqToolsFramework
