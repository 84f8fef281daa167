#pragma once
// The running asset system of the core's asset tests with a recording trace
// and a serialize context that knows the framework's own asset types, and
// helpers that write a product file and enter it in the test catalog.

#include <VqFramework/Asset/CustomAssetTypeComponent.h>

#include "Asset/AssetTestFixture.h"
#include "Common/RecordingTrace.h"

#include <VqCore/Serialization/SerializeContext.h>

#include <fstream>
#include <string>

namespace VqFrameworkTest
{
    class AssetTypesTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            VqAssetTest::AssetFixture::SetUp();
            VQ::Data::AssetData::Reflect(&m_context);
            VqFramework::CustomAssetTypeComponent::Reflect(&m_context);
        }

        //! Writes the bytes to a file of that name and enters it in the catalog; answers its id.
        VQ::Data::AssetId AddProduct(const std::string& name, const std::string& bytes, const VQ::Data::AssetType& type)
        {
            const std::string path = (m_folder / name).string();
            std::ofstream(path, std::ios::binary) << bytes;
            const VQ::Data::AssetId id(VQ::Uuid::CreateName(name.c_str()), 0);
            m_catalog->Add(id, path, type);
            return id;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };
} // namespace VqFrameworkTest
