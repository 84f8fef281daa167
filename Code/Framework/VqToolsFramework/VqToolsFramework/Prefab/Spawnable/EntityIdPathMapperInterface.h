#pragma once
// Records, while prefab instances load, which hashed alias path produced each
// generated entity id, so that conversions can trace ids back to the prefab.

#include <VqCore/Component/EntityId.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class EntityIdPathMapperInterface
    {
    public:
        VQ_RTTI(EntityIdPathMapperInterface, "{1D1E032C-EEBA-449B-A265-03A8DE937EC9}");

        virtual ~EntityIdPathMapperInterface() = default;

        //! An empty path when none was recorded.
        virtual VQ::IO::Path GetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId) = 0;
        virtual void SetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId, VQ::IO::PathView path) = 0;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
