#pragma once
// How parts of a tool on the older framework put entries into menus they do
// not own. A window registers each of its menus under an id; anyone adds
// actions to an id, before or after the menu exists. The custom menus
// component is the one handler; it asks everyone for their entries through
// CustomMenusRegistration when it activates.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>

#include <QString>

class QMenu;

namespace LegacyFramework
{
    using CustomMenuCallback = VQStd::function<void(VQ::Crc32 actionId)>;

    class CustomMenusMessages : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~CustomMenusMessages() = default;

        //! Replaces an earlier menu of the id and fills it with every action recorded for the id.
        //! The menu is not owned.
        virtual void RegisterMenu(VQ::Crc32 menuId, QMenu* menu) = 0;
        //! Records the action (replacing one with the same ids) and creates it at once when the
        //! menu is registered. A hotkey id of 0 means no hotkey.
        virtual void AddMenuAction(VQ::Crc32 menuId, VQ::Crc32 actionId, QString text, VQ::Crc32 hotkeyId,
                                   CustomMenuCallback callback) = 0;
    };
    using CustomMenusMessagesBus = VQ::EBus<CustomMenusMessages>;

    class CustomMenusRegistration : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;

        virtual ~CustomMenusRegistration() = default;

        //! The moment to call AddMenuAction.
        virtual void RegisterCustomMenuItems() = 0;
    };
    using CustomMenusRegistrationBus = VQ::EBus<CustomMenusRegistration>;
} // namespace LegacyFramework
