#pragma once
// Records entering or leaving component mode, with a copy of the builders of
// the entities that took part, so that undo and redo can leave or enter it
// again for the same components.

#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <cstdint>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeCommand : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentModeCommand, VQ::SystemAllocator);
        VQ_RTTI(ComponentModeCommand, "{6D574E94-4D67-47D8-8C93-825BF82E2A28}", UndoSystem::URSequencePoint);

        enum class Transition : std::uint32_t
        {
            Begin = 0,
            End = 1,
        };

        ComponentModeCommand(Transition transition, const VQStd::string& friendlyName,
            const VQStd::vector<EntityAndComponentModeBuilders>& entityAndComponentModeBuilders);

        void Undo() override;
        void Redo() override;
        bool Changed() const override { return true; }

    private:
        VQStd::vector<EntityAndComponentModeBuilders> m_entitiesAndComponentModeBuilders;
        Transition m_transition;
    };
} // namespace VqToolsFramework::ComponentModeFramework
