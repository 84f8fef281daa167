#pragma once
// The editor's owner of the level's root prefab instance. Prefab services
// look it up in the interface registry and cope without it (no level open).

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    //! Signalled when play-in-editor starts (Started) and stops (Stopped).
    enum class GameModeState
    {
        Started = 0,
        Stopped = 1,
    };
    using GameModeEvent = VQ::Event<GameModeState>;

    class PrefabEditorEntityOwnershipInterface
    {
    public:
        VQ_RTTI(PrefabEditorEntityOwnershipInterface, "{38E764BA-A5DC-4A1B-8F3E-5B6D1C7E2A40}");
        virtual ~PrefabEditorEntityOwnershipInterface() = default;

        //! The root instance of the edited level; none when no level is loaded.
        virtual Prefab::InstanceOptionalReference GetRootPrefabInstance() = 0;
        virtual Prefab::TemplateId GetRootPrefabTemplateId() = 0;
        virtual void RegisterGameModeEventHandler(GameModeEvent::Handler& handler) = 0;
    };
} // namespace VqToolsFramework
