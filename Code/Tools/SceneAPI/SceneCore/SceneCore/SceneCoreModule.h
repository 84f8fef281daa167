#pragma once
// The scene core module as a host loads it: eight C entry points, looked up by
// name, that initialise the module, declare its types to the host's serialize
// and behavior contexts, build and tear down its "Scene Behaviors" entity, and
// uninitialise it again. Each step checks only its own state, so repeating a
// step or tearing down what was never built does nothing.

#include <VqCore/Component/EntityId.h>

#include <memory>

namespace VQ
{
    class BehaviorContext;
    class Entity;
    class SerializeContext;
} // namespace VQ

namespace VQ::SceneAPI::Import
{
    class ManifestImportRequestHandler;
}

namespace VQ::SceneAPI::SceneCore
{
    class EntityMonitor;

    struct ManifestHandlerDeleter
    {
        void operator()(Import::ManifestImportRequestHandler* handler) const;
    };

    //! What the module owns, one of each per process.
    struct SceneCoreModuleState
    {
        bool m_initialized = false;
        VQ::Entity* m_behaviorEntity = nullptr;
        //! True while Activate builds the behaviour entity.
        bool m_activating = false;
        //! The invalid id whenever there is no behaviour entity.
        VQ::EntityId m_behaviorEntityId;
        std::unique_ptr<EntityMonitor> m_entityMonitor;
        //! The one manifest loader, connected while the module is initialised.
        std::unique_ptr<Import::ManifestImportRequestHandler, ManifestHandlerDeleter> m_manifestHandler;
    };

    SceneCoreModuleState& GetSceneCoreModuleState();
} // namespace VQ::SceneAPI::SceneCore

extern "C"
{
    //! Creates and connects the manifest import request handler, once.
    void InitializeDynamicModule();
    //! The same as ReflectTypes.
    void Reflect(VQ::SerializeContext* context);
    //! Declares (or, while the context removes reflection, removes) the module's
    //! types, once per context; a null context means the application's.
    void ReflectTypes(VQ::SerializeContext* context);
    //! Exposes the scene, its graph, manifest and rule containers to scripting.
    void ReflectBehavior(VQ::BehaviorContext* context);
    //! Builds the "Scene Behaviors" entity from every behaviour class, and the monitor watching it.
    void Activate();
    void Deactivate();
    //! Removes the module's reflection from the application's serialize
    //! context and destroys the manifest import request handler.
    void UninitializeDynamicModule();
    void CleanUpSceneCoreGenericClassInfo();
}
