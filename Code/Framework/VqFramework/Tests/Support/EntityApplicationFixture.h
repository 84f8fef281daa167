/*
 * Carries a test's application and entities from setup to teardown. The constructor creates the
 * application and then registers the descriptors; a test adds entities with AddEntity and finds
 * them again by id with EntityOf. Meanwhile m_trace collects what is reported, and Warned searches
 * its warnings.
 */
#pragma once
// A component application without settings or modules, with the descriptors
// a test names registered, and a list of entities the test makes; the
// entities go before the application does.

#include <Common/RecordingTrace.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VqComponentTest
{
    class EntityApplicationFixture : public ::testing::Test
    {
    protected:
        // The fixture takes over the descriptors: its destructor releases them, so a test must not
        // use them afterwards.
        explicit EntityApplicationFixture(std::vector<VQ::ComponentDescriptor*> descriptors)
            : m_descriptors(std::move(descriptors))
        {
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            parameters.m_withDynamicModules = false;
            m_application.Create(VQ::ComponentApplication::Descriptor(), parameters);
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                m_application.RegisterComponentDescriptor(descriptor);
            }
        }

        ~EntityApplicationFixture() override
        {
            // Cleared by hand because Destroy runs in this body, before the members would be
            // destroyed. The entities also have to go while the descriptors of their components
            // are still registered.
            m_entities.clear();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                m_application.UnregisterComponentDescriptor(descriptor);
                descriptor->ReleaseDescriptor();
            }
            m_application.Destroy();
        }

        //! A new entity named "e<id>", kept until the test ends.
        VQ::Entity& AddEntity(VQ::u64 id)
        {
            // Each entity has its own allocation, so the returned reference stays valid when the
            // vector grows. Id 7 gets the name "e7".
            m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(id), "e" + std::to_string(id)));
            return *m_entities.back();
        }

        VQ::Entity& EntityOf(VQ::u64 id)
        {
            for (auto& entity : m_entities)
            {
                if (entity->GetId() == VQ::EntityId(id))
                {
                    return *entity;
                }
            }
            // Fails the test without stopping it; the first entity is returned only because a
            // reference is needed.
            ADD_FAILURE() << "no entity " << id;
            return *m_entities.front();
        }

        //! Whether a warning containing the text was reported.
        bool Warned(const std::string& text) const
        {
            for (const std::string& message : m_trace.Messages("warning"))
            {
                if (message.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        // Declared before the application, so it is built earlier and outlives it.
        VqTest::RecordingTrace m_trace;
        VQ::ComponentApplication m_application;
        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };
} // namespace VqComponentTest
