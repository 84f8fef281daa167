#pragma once
// Keeps every custom menu action ever added, so that the order of registering
// a menu and adding actions to it does not matter, and a menu registered again
// (a new window) receives all of them again. Menus are not owned: a destroyed
// menu takes its actions with it, the records stay. Sits on the application
// entity of a tool on the older framework (it is created from the entity file,
// without a descriptor). Main thread only.
//
// An action added again under the same ids replaces its entry in the menu, not
// doubles it, whether a contributor adds it twice or an activation asks every
// contributor for its entries again; an activation of an active component asks
// nobody.

#include <VqToolsFramework/UI/LegacyFramework/CustomMenus/CustomMenusAPI.h>

#include <VqCore/Component/Component.h>

#include <QPointer>

#include <unordered_map>

namespace LegacyFramework
{
    class CustomMenusComponent
        : public VQ::Component
        , private CustomMenusMessagesBus::Handler
    {
    public:
        VQ_RTTI(CustomMenusComponent, "{34A1245B-AA6B-41BE-8CFD-50141877081A}", VQ::Component)

        struct MenuAction
        {
            QString m_text;
            CustomMenuCallback m_callback;
            VQ::Crc32 m_hotkeyId;
        };

        CustomMenusComponent() = default;
        ~CustomMenusComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        void RegisterMenu(VQ::Crc32 menuId, QMenu* menu) override;
        void AddMenuAction(VQ::Crc32 menuId, VQ::Crc32 actionId, QString text, VQ::Crc32 hotkeyId,
                           CustomMenuCallback callback) override;

    private:
        static void CreateAction(QMenu* menu, VQ::Crc32 actionId, const MenuAction& record);
        //! Deletes the actions this component made in the menu for the id.
        static void RemoveActions(QMenu* menu, VQ::Crc32 actionId);

        // A guarded pointer: a menu destroyed before a later AddMenuAction for its id must not be written to.
        std::unordered_map<VQ::Crc32, QPointer<QMenu>> m_menus;
        std::unordered_map<VQ::Crc32, std::unordered_map<VQ::Crc32, MenuAction>> m_menuActions;
    };
} // namespace LegacyFramework
