#include <VqToolsFramework/UI/LegacyFramework/CustomMenus/CustomMenusComponent.h>

#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAction>
#include <QMenu>

namespace LegacyFramework
{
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
        for (const auto& [actionId, record] : actions->second)
        {
            CreateAction(menu, actionId, record);
        }
    }

    void CustomMenusComponent::AddMenuAction(VQ::Crc32 menuId, VQ::Crc32 actionId, QString text, VQ::Crc32 hotkeyId,
                                             CustomMenuCallback callback)
    {
        MenuAction record{ std::move(text), std::move(callback), hotkeyId };
        const auto menu = m_menus.find(menuId);
        if (menu != m_menus.end() && menu->second)
        {
            CreateAction(menu->second, actionId, record);
        }
        m_menuActions[menuId][actionId] = std::move(record);
    }
} // namespace LegacyFramework
