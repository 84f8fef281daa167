#pragma once
// A serialize context with entities, data patches and slices reflected, and
// object-stream helpers for the slice tests.

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceComponent.h>

#include "Asset/ReleasingSliceHandler.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace VQ
{
    //! Stands in for what the tests do not build through the component: marks components instantiated and
    //! gives them own entities.
    struct SliceComponentTestAccess
    {
        static void MarkInstantiated(SliceComponent& component) { component.m_slicesInstantiated = true; }
        static void AddOwnEntity(SliceComponent& component, Entity* entity) { component.m_entities.push_back(entity); }
    };
} // namespace VQ

namespace VqSliceTest
{
    using Bytes = VQ::IO::ByteContainerStream::Container;

    using VqTest::ReleasingSliceHandler;

    //! Game code told of an entity's destruction that, the first time, changes the world that destroys it.
    struct ChangeOnDestruction : VQ::EntitySystemBus::Handler
    {
        explicit ChangeOnDestruction(std::function<void()> change)
            : m_change(std::move(change))
        {
            BusConnect();
        }
        ~ChangeOnDestruction() override { BusDisconnect(); }
        void OnEntityDestruction(const VQ::EntityId&) override
        {
            ++m_heard;
            if (m_change)
            {
                std::exchange(m_change, {})();
            }
        }
        std::function<void()> m_change;
        int m_heard = 0;
    };

    class SliceTest : public ::testing::Test
    {
    protected:
        SliceTest()
        {
            VQ::Entity::Reflect(&m_context);
            VQ::DataPatch::Reflect(&m_context);
            VQ::SliceComponent::Reflect(&m_context);
        }

        template<class T>
        Bytes Save(const T& object, VQ::DataStream::StreamType type)
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &object, VQ::VqTypeInfo<T>::Uuid(), &m_context));
            return bytes;
        }

        //! Loads without queueing the assets the data refers to: the tests hand referenced slices over themselves.
        template<class T>
        T* Load(Bytes bytes)
        {
            VQ::IO::ByteContainerStream stream(&bytes);
            const VQ::ObjectStream::FilterDescriptor noLoads([](const VQ::Data::AssetFilterInfo&) { return false; });
            return VQ::Utils::LoadObjectFromStream<T>(stream, &m_context, noLoads);
        }

        static Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }
        static std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };
} // namespace VqSliceTest
