// The editor's widget pools: row and label pools shared by all editors under
// one name per type, and one handler pool per registered handler. A handler
// widget carries its HandlerInfo in the "handlerId" property; that is how rows
// and the editor recognise it and find the handler to release.

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QVariant>

#include <cstdint>
#include <cstdio>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* HandlerIdProperty = "handlerId";

        //! Any address that stays the same for the life of the process makes the pool names the editors share.
        const int s_poolNameAnchor = 0;

        // Joins the type name and the anchor's address, so calls with the same name give the same
        // pool name for as long as the process runs. The text holds 255 characters plus the
        // terminator; snprintf cuts anything longer, and the address at the end would be lost
        // first.
        VQ::Name PoolName(const char* typeName)
        {
            char text[256];
            std::snprintf(text, sizeof text, "%s%p", typeName, static_cast<const void*>(&s_poolNameAnchor));
            return VQ::Name(std::string_view(text));
        }

        // The function-local static makes the registration run once, on the first call; later
        // calls only pass over it.
        void RegisterHandlerInfoMetaType()
        {
            static const int s_registered = qRegisterMetaType<DocumentPropertyEditor::HandlerInfo>(
                "VqToolsFramework::DocumentPropertyEditor::HandlerInfo");
            (void)s_registered;
        }

        //! Hidden and out of its parent (and so of any layout), without a signal on the way.
        void HideAndDetach(QWidget& widget)
        {
            // blockSignals returns the earlier state, which is put back at the end. A widget that
            // was already blocked stays blocked, and one that was not can signal again when it is
            // reused.
            const bool blocked = widget.blockSignals(true);
            widget.hide();
            // Without a parent the widget is no longer deleted along with the row that showed it,
            // so the pooled instance outlives that row.
            widget.setParent(nullptr);
            widget.blockSignals(blocked);
        }
    } // namespace

    VQ::Name DocumentPropertyEditor::GetRowPoolName()
    {
        static const VQ::Name s_name = PoolName("VqToolsFramework::DPERowWidget");
        return s_name;
    }

    VQ::Name DocumentPropertyEditor::GetLabelPoolName()
    {
        static const VQ::Name s_name = PoolName("VqQtComponents::ElidingLabel");
        return s_name;
    }

    // The handler id is a pointer, and its address written in decimal takes the place of the type
    // name: an id at 0x1000 gives "4096" followed by the anchor's address. Creation and release
    // both come here, which is how they meet at the same pool.
    VQ::Name DocumentPropertyEditor::GetNameForHandlerId(PropertyHandlerId handlerId)
    {
        char idText[32];
        std::snprintf(idText, sizeof idText, "%lu", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handlerId)));
        return PoolName(idText);
    }

    // Finds the handler's pool or adds it on first use, takes an instance, loads the node's value
    // into it and returns its widget. Null comes back for a null id, when the pool cannot be
    // added, or when no instance could be acquired.
    QWidget* DocumentPropertyEditor::CreateWidgetForHandler(PropertyHandlerId handlerId, const VQ::Dom::Value& domValue)
    {
        if (!handlerId)
        {
            return nullptr;
        }
        RegisterHandlerInfoMetaType();
        const VQ::Name name = GetNameForHandlerId(handlerId);
        std::shared_ptr<VQ::InstancePool<PropertyHandlerWidgetInterface>> pool = VQ::FindPool<PropertyHandlerWidgetInterface>(name);
        if (!pool)
        {
            auto added = VQ::AddPool<PropertyHandlerWidgetInterface>(
                name,
                [](PropertyHandlerWidgetInterface& handler)
                {
                    // The pool's reset step: the widget leaves its row hidden and without a
                    // parent, ready to be placed in another.
                    if (QWidget* widget = handler.GetWidget())
                    {
                        HideAndDetach(*widget);
                    }
                },
                [handlerId]() -> PropertyHandlerWidgetInterface*
                {
                    // The registry is looked up each time an instance is made instead of being
                    // captured, so the pool holds no pointer to a registry that may have gone.
                    // With no registry there is no instance.
                    auto* registry = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
                    if (!registry)
                    {
                        return nullptr;
                    }
                    // release() gives up the smart pointer's ownership, since the pool takes a raw
                    // pointer from this function.
                    PropertyHandlerWidgetInterface* handler = registry->CreateHandlerInstance(handlerId).release();
                    if (handler && handler->GetWidget())
                    {
                        // Set once, when the instance is made. Id and handler stay the same
                        // through every reuse, so GetInfoFromWidget can read the property at any
                        // later time.
                        handler->GetWidget()->setProperty(HandlerIdProperty, QVariant::fromValue(HandlerInfo{ handlerId, handler }));
                    }
                    return handler;
                });
            // AddPool answers with either the pool or an error text; the text is used only in the
            // assertion below.
            if (auto* made = std::get_if<std::shared_ptr<VQ::InstancePool<PropertyHandlerWidgetInterface>>>(&added))
            {
                pool = *made;
            }
            VQ_Assert(pool, "%s", std::get_if<VQStd::string>(&added) ? std::get<VQStd::string>(added).c_str() : "");
            if (!pool)
            {
                return nullptr;
            }
        }
        // Runs for a found pool as well as a new one, so this editor too holds a shared reference
        // to a pool that another editor added.
        RegisterHandlerPool(name, pool);

        PropertyHandlerWidgetInterface* handler = pool->AcquireInstance();
        if (!handler)
        {
            return nullptr;
        }
        // A recycled instance has been reset, so the value is loaded on each acquisition, not just
        // on creation.
        handler->SetValueFromDom(domValue);
        QWidget* widget = handler->GetWidget();
        if (widget)
        {
            widget->setEnabled(true);
        }
        return widget;
    }

    // Gives a handler back to its pool if it can be reset, and deletes it otherwise. An info
    // without a widget is ignored.
    void DocumentPropertyEditor::ReleaseHandler(HandlerInfo& handler)
    {
        if (!handler.handlerWidget)
        {
            return;
        }
        // The reset comes first because its result decides the path: false means the instance
        // cannot be reused. A handler that was reset but whose pool is not found is deleted too.
        if (handler.handlerWidget->ResetToDefaults())
        {
            if (auto pool = VQ::FindPool<PropertyHandlerWidgetInterface>(GetNameForHandlerId(handler.handlerId)))
            {
                pool->ReleaseInstance(handler.handlerWidget);
                return;
            }
        }
        delete handler.handlerWidget;
        handler.handlerWidget = nullptr;
    }

    DocumentPropertyEditor::HandlerInfo DocumentPropertyEditor::GetInfoFromWidget(const QWidget* widget)
    {
        if (!widget)
        {
            return {};
        }
        // A widget that never got the property yields an invalid QVariant, and so an empty info;
        // callers can therefore ask about any widget, labels included.
        const QVariant property = widget->property(HandlerIdProperty);
        if (!property.isValid() || !property.canConvert<HandlerInfo>())
        {
            return {};
        }
        return property.value<HandlerInfo>();
    }

    // May be called repeatedly with the same pair: the first call stores the pool, later ones only
    // check that the name still means the same pool.
    void DocumentPropertyEditor::RegisterHandlerPool(VQ::Name handlerName, std::shared_ptr<VQ::InstancePoolBase> handlerPool)
    {
        const auto found = m_handlerPools.find(handlerName);
        if (found == m_handlerPools.end())
        {
            m_handlerPools.emplace(handlerName, std::move(handlerPool));
            return;
        }
        VQ_Assert(found->second == handlerPool, "Attempted to register a new handler pool to a handler name that is already in use.");
    }
} // namespace VqToolsFramework
