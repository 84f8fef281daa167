#include <VqToolsFramework/UI/LegacyFramework/CustomMenus/CustomMenusComponent.h>

#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAction>
#include <QMenu>

#include <vector>

namespace LegacyFramework
{
    namespace
    {
        //! Marks the actions this component made with the id they were added under.
        constexpr const char* ActionIdProperty = "customMenuActionId";
    } // namespace

    CustomMenusComponent::~CustomMenusComponent()
    {
        CustomMenusMessagesBus::Handler::BusDisconnect();
    }

    void CustomMenusComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CustomMenusComponent, VQ::Component>()->Version(1);
        }
    }

    void CustomMenusComponent::Activate()
    {
        if (CustomMenusMessagesBus::Handler::BusIsConnected())
        {
            return;
        }
        CustomMenusMessagesBus::Handler::BusConnect();
        CustomMenusRegistrationBus::Broadcast(&CustomMenusRegistration::RegisterCustomMenuItems);
    }

    void CustomMenusComponent::Deactivate()
    {
        CustomMenusMessagesBus::Handler::BusDisconnect();
    }

    void CustomMenusComponent::CreateAction(QMenu* menu, VQ::Crc32 actionId, const MenuAction& record)
    {
        auto* action = new QAction(record.m_text, menu);
        action->setProperty(ActionIdProperty, static_cast<VQ::u32>(actionId));
        menu->addAction(action);
        CustomMenuCallback callback = record.m_callback;
        QObject::connect(action, &QAction::triggered, action, [callback, actionId]() {
            if (callback)
            {
                callback(actionId);
            }
        });
        if (record.m_hotkeyId != VQ::Crc32())
        {
            VqToolsFramework::FrameworkMessagesBus::Broadcast(
                &VqToolsFramework::FrameworkMessages::RegisterActionToHotkey, static_cast<VQ::u32>(record.m_hotkeyId), action);
        }
    }

    void CustomMenusComponent::RemoveActions(QMenu* menu, VQ::Crc32 actionId)
    {
        for (QAction* action : menu->actions())
        {
            const QVariant id = action->property(ActionIdProperty);
            if (id.isValid() && id.toUInt() == static_cast<VQ::u32>(actionId))
            {
                delete action;
            }
        }
    }

    void CustomMenusComponent::RegisterMenu(VQ::Crc32 menuId, QMenu* menu)
    {
        if (!menu)
        {
            VQ_Assert(false, "tried to register a nullptr as a menu");
            return;
        }
        m_menus[menuId] = menu;
        const auto actions = m_menuActions.find(menuId);
        if (actions == m_menuActions.end())
        {
            return;
        }
        // Binding a hotkey runs the listeners of the hotkey registry, which may add records for this menu while it
        // is filled: the walk goes over the ids there now, each made from its record as it stands when its turn
        // comes. Records added meanwhile made their own entries already.
        std::vector<VQ::Crc32> actionIds;
        actionIds.reserve(actions->second.size());
        for (const auto& entry : actions->second)
        {
            actionIds.push_back(entry.first);
        }
        for (const VQ::Crc32& actionId : actionIds)
        {
            const auto records = m_menuActions.find(menuId);
            if (records == m_menuActions.end() || m_menus[menuId] != menu)
            {
                // The menu went, or another took its id: that one made the entries.
                return;
            }
            const auto record = records->second.find(actionId);
            if (record == records->second.end())
            {
                continue;
            }
            // A menu registered again still holds the entries made the first time: each is made once.
            RemoveActions(menu, actionId);
            // A copy: the record may be replaced while its entry is made.
            const MenuAction current = record->second;
            CreateAction(menu, actionId, current);
        }
    }

    void CustomMenusComponent::AddMenuAction(VQ::Crc32 menuId, VQ::Crc32 actionId, QString text, VQ::Crc32 hotkeyId,
                                             CustomMenuCallback callback)
    {
        const MenuAction record{ std::move(text), std::move(callback), hotkeyId };
        // Stored before its entry is made: binding the entry's hotkey runs outside code, which may replace this
        // record in turn, and the later one must be what is kept as well as what the menu shows.
        m_menuActions[menuId][actionId] = record;
        const auto menu = m_menus.find(menuId);
        if (menu != m_menus.end() && menu->second)
        {
            // The record is replaced, so is its entry: one left behind would still run the old callback.
            // This also covers a contributor asked again by a later activation.
            RemoveActions(menu->second, actionId);
            CreateAction(menu->second, actionId, record);
        }
    }
} // namespace LegacyFramework
