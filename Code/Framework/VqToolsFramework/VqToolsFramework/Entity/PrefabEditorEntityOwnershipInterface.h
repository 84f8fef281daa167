#pragma once
// The editor's entity ownership service as the rest of the editor sees it:
// the level's root prefab instance and the instances reached from it by
// paths of instance aliases (the root's own alias first), prefabs created and
// instantiated under it, the level loaded from and saved to prefab text, and
// play-in-editor. Found in the interface registry; absent without an editor
// entity context.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class Entity;
}
namespace VqToolsFramework::Prefab
{
    class Instance;
}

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
        VQ_RTTI(PrefabEditorEntityOwnershipInterface, "{38E764BA-A089-49F3-848F-46018822CE2E}");
        virtual ~PrefabEditorEntityOwnershipInterface() = default;

        virtual bool IsRootPrefabAssigned() const = 0;
        virtual Prefab::InstanceOptionalReference GetRootPrefabInstance() = 0;
        virtual Prefab::TemplateId GetRootPrefabTemplateId() = 0;
        //! The root instance becomes the new level saved as the file name: a
        //! copy of the template prefab when the asset system knows it, else the
        //! root's current content as a prefab of its own.
        virtual void CreateNewLevelPrefab(VQStd::string_view fileName, const VQStd::string& templateFilename) = 0;
        virtual void StartPlayInEditor() = 0;
        virtual void StopPlayInEditor() = 0;
        //! Resets the level, then reads the whole stream as prefab text whose
        //! origin is the file name; false, with the level left reset, when the
        //! text cannot be loaded.
        virtual bool LoadFromStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName) = 0;
        //! The level's prefab text, its source path set to the file name; false
        //! on a short write or text that cannot be made, with the level still dirty.
        virtual bool SaveToStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName) = 0;
        //! The handler hears every start and stop of play-in-editor.
        virtual void ConnectGameModeEventHandler(GameModeEvent::Handler& handler) = 0;
        //! Empty when an alias of the path is not found.
        virtual Prefab::InstanceOptionalReference GetInstanceReferenceFromRootAliasPath(VQ::IO::Path rootAliasPath) const = 0;
        //! Visits the instances along the path, root first, until the visitor
        //! answers true; returns whether it did. Nothing is visited for a path
        //! that does not start at the root.
        virtual bool GetInstancesInRootAliasPath(
            VQ::IO::Path rootAliasPath, const VQStd::function<bool(const Prefab::InstanceOptionalReference)>& callback) const = 0;

        //! A new template made from the entities and instances (taken over) under
        //! the relative path, and its instance nested in the given one (the root
        //! instance when none is given), its container marked as a prefab
        //! container; empty on failure, and then nothing is taken: the entities
        //! stay the caller's and the nested instances are back in the list.
        virtual Prefab::InstanceOptionalReference CreatePrefab(const VQStd::vector<VQ::Entity*>& entities,
            VQStd::vector<std::unique_ptr<Prefab::Instance>>&& nestedInstances, VQ::IO::PathView relativePath,
            Prefab::InstanceOptionalReference instanceToParentUnder) = 0;
        //! A new instance of the prefab at the relative path, nested in the
        //! target (the root instance when none is given), its entities handed
        //! to the editor entity context; empty on failure.
        virtual Prefab::InstanceOptionalReference InstantiatePrefab(
            VQ::IO::PathView relativePrefabPath, Prefab::InstanceOptionalReference targetInstance) = 0;
        //! Count such instances, loaded in parallel; the list gets them in index order.
        virtual bool BatchInstantiatePrefab(VQ::IO::PathView relativePrefabPath, Prefab::InstanceOptionalReference targetInstance, int count,
            VQStd::vector<Prefab::Instance*>& instances) = 0;
    };
} // namespace VqToolsFramework
