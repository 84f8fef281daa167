#pragma once
// The world of the runtime image tests: the test hardware interface under a
// running asset system, a recording trace, and helpers that register product
// handlers and instance databases as the image system would.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>

#include <memory>

namespace RpiTest
{
    class RuntimeImageTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>();
            AssetFixture::SetUp();
        }
        void TearDown() override
        {
            AssetFixture::TearDown();
            m_rhi.reset();
        }

        //! The manager owns the handler from now on.
        static void RegisterHandler(VQ::Data::AssetHandler* handler)
        {
            VQ::Data::AssetTypeList types;
            handler->GetHandledAssetTypes(types);
            VQ::Data::AssetManager::Instance().RegisterHandler(handler, types.front());
        }

        //! The database of InstanceT over AssetT, whose create function is InstanceT::CreateInternal.
        template<class InstanceT, class AssetT>
        static void CreateDatabase()
        {
            VQ::Data::InstanceHandler<InstanceT> handler;
            handler.m_createFunction = [](VQ::Data::AssetData* asset) { return InstanceT::CreateInternal(*static_cast<AssetT*>(asset)); };
            VQ::Data::InstanceDatabase<InstanceT>::Create(VQ::VqTypeInfo<AssetT>::Uuid(), handler);
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        VqTest::RecordingTrace m_trace;
    };
} // namespace RpiTest
