/*
 * Gives prefab tests an activated system, a loader and small helpers to build entities and to
 * write and read project files. SetUp reflects the types, points the settings at the temporary
 * folder, activates the system and then fetches the loader that activation published. TearDown
 * undoes this in the opposite direction, ending with the reflection. Derived fixtures that
 * override either method have to call it, since the members rely on that order.
 */
#pragma once
// An active prefab system over reflection contexts that know entities, prefab
// instances and a component holding an entity reference, with a settings
// registry whose project folder is a fresh temporary folder: what prefab
// documents need to be stored, loaded and read from files.

#include "PrefabTestDom.h"
#include "PrefabTestSettings.h"

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoader.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace VqTest
{
    //! A component with one entity reference and one number.
    class ReferenceComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(ReferenceComponent, "{5E0D7A61-93C4-4B2E-8F1A-0C6B2D9E4F37}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context)
        {
            // Contexts of another kind are passed over, so the call does nothing for them.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<ReferenceComponent, VQ::Component>()
                    ->Field("Target", &ReferenceComponent::m_target)
                    ->Field("Value", &ReferenceComponent::m_value);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // The identifier is kept as given and handed back unchanged; a component that was never
        // given one answers "Reference".
        void SetSerializedIdentifier(VQStd::string identifier) override { m_identifier = std::move(identifier); }
        VQStd::string GetSerializedIdentifier() const override { return m_identifier; }

        VQ::EntityId m_target;
        int m_value = 0;
        VQStd::string m_identifier = "Reference";
    };

    class PrefabSerializationFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The casts give both contexts the common base type, without which the braced list
            // would have no single element type.
            for (VQ::ReflectContext* context : { static_cast<VQ::ReflectContext*>(&m_app.Serialize()),
                     static_cast<VQ::ReflectContext*>(&m_app.Registration()) })
            {
                VQ::Entity::Reflect(context);
                VqToolsFramework::Prefab::PrefabSystemComponent::Reflect(context);
            }
            ReferenceComponent::Reflect(&m_app.Serialize());
            // Set before activation, so anything that reads the project path from then on gets the
            // temporary folder.
            m_settings.Registry().Set("/ZENO/Runtime/FilePaths/SourceProjectPath", VQStd::string_view(m_project.Path().string()));
            m_system.Activate();
            m_loader = VQ::Interface<VqToolsFramework::Prefab::PrefabLoaderInterface>::Get();
            ASSERT_NE(m_loader, nullptr);
        }
        void TearDown() override
        {
            // Templates are removed while the system is still active, before its services are
            // withdrawn.
            m_system.RemoveAllTemplates();
            m_system.Deactivate();
            // While removal is enabled, the same Reflect calls take their registrations back
            // instead of adding them. The mode is switched off again afterwards.
            m_app.Registration().EnableRemoveReflection();
            VQ::Entity::Reflect(&m_app.Registration());
            VqToolsFramework::Prefab::PrefabSystemComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
        }

        //! Writes a file below the project folder.
        void WriteFile(const std::string& relativePath, const std::string& text) const
        {
            // The stream is a temporary, so the text is flushed and the file closed by the end of
            // the statement. Folders are not created: the parent of the relative path must exist.
            std::ofstream(m_project.Path() / relativePath) << text;
        }
        std::string ReadFile(const std::string& relativePath) const
        {
            // A file that cannot be opened yields an empty string, the same as an empty file.
            std::ifstream file(m_project.Path() / relativePath);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        //! An entity with a reference component pointing at the target.
        static std::unique_ptr<VQ::Entity> MakeEntity(const char* name, VQ::EntityId target, int value)
        {
            auto entity = std::make_unique<VQ::Entity>(name);
            auto* component = new ReferenceComponent();
            component->m_target = target;
            component->m_value = value;
            entity->AddComponent(component);
            return entity;
        }
        // Returns the first reference component on the entity, or null when it has none. The
        // pointer is valid as long as the entity keeps that component.
        static const ReferenceComponent* ReferenceOf(const VQ::Entity& entity)
        {
            for (VQ::Component* component : entity.GetComponents())
            {
                if (auto* reference = VQ::RttiCast<ReferenceComponent>(component))
                {
                    return reference;
                }
            }
            return nullptr;
        }

        // Members are destroyed in reverse order: the system goes first, then the settings, the
        // folder, the application stub and last the trace. The system's destructor can therefore
        // still use the others.
        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        TempFolder m_project{ "vqprefab-" };
        ScopedSettingsRegistry m_settings;
        VqToolsFramework::Prefab::PrefabSystemComponent m_system;
        VqToolsFramework::Prefab::PrefabLoaderInterface* m_loader = nullptr;
    };
} // namespace VqTest
