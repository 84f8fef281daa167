#pragma once
// What the host of the slice push dialog decides: the save callbacks passed to
// every commit, what to run after each pushed asset, how to tell a slice's root
// entity, the first check state of added and removed entity rows, and the level
// slice whose references the target tree counts. Shared between host and dialog.

#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>

#include <functional>
#include <memory>

namespace VQ
{
    class Entity;
    class SliceComponent;
}

namespace VqToolsFramework
{
    struct SlicePushWidgetConfig
    {
        SliceUtilities::SliceTransaction::PreSaveCallback m_preSaveCallback;
        SliceUtilities::SliceTransaction::PostSaveCallback m_postSaveCallback;
        //! After each successful commit, with the ids of the added entities pushed to that asset; may be empty.
        std::function<void(const VQStd::vector<VQ::EntityId>&)> m_postPushCallback;
        //! Whether the entity is the root entity of its slice; required.
        std::function<bool(const VQ::Entity*)> m_isRootEntityCallback;
        bool m_defaultAddedEntitiesCheckState = false;
        bool m_defaultRemovedEntitiesCheckState = false;
        VQ::SliceComponent* m_rootSlice = nullptr; //!< not owned
    };
    using SlicePushWidgetConfigPtr = std::shared_ptr<SlicePushWidgetConfig>;
} // namespace VqToolsFramework
