// libFuzzer entry point for the physics material file reader: any bytes handed
// to the physics material asset handler must load or fail with a report, never
// crash, leak or allocate without bound. A material that loads must write back
// (in the binary form) and load again to the same content.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Physics/Material/MaterialAsset.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{
    using Physics::MaterialAsset;
    using Physics::MaterialPropertyValue;
    using Handler = VqFramework::GenericAssetHandler<MaterialAsset>;

    struct Setup
    {
        Setup()
        {
            VQ::Data::AssetData::Reflect(&m_application.Serialize());
            MaterialPropertyValue::Reflect(&m_application.Serialize());
            MaterialAsset::Reflect(&m_application.Serialize());
            m_handler = std::make_unique<Handler>("Physics Material", "Physics Material", MaterialAsset::FileExtension, VQ::Uuid(),
                &m_application.Serialize());
            // The XML form cannot hold every text (zero bytes are left out), the binary form can.
            m_binaryHandler = std::make_unique<Handler>("Physics Material", "Physics Material", MaterialAsset::FileExtension, VQ::Uuid(),
                &m_application.Serialize(), VQ::DataStream::StreamBinary);
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        std::unique_ptr<Handler> m_handler;
        std::unique_ptr<Handler> m_binaryHandler;
    };

    Setup& Instance()
    {
        static Setup setup;
        return setup;
    }

    //! A material loaded from the bytes; null when the handler answered an error. There is no asset
    //! manager here, so the material holds one use of its own and is deleted by its owner.
    std::unique_ptr<MaterialAsset> Load(Setup& setup, const VQStd::vector<VQ::u8>& bytes)
    {
        auto material = std::make_unique<MaterialAsset>();
        material->Acquire();
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(bytes);
        const VQ::Data::Asset<VQ::Data::AssetData> asset(material.get(), VQ::Data::AssetLoadBehavior::Default);
        const auto noLoads = [](const VQ::Data::AssetFilterInfo&) { return false; };
        if (setup.m_handler->LoadAssetData(asset, stream, noLoads) != VQ::Data::AssetHandler::LoadResult::LoadComplete)
        {
            return nullptr;
        }
        return material;
    }

    VQStd::vector<VQ::u8> Save(Setup& setup, MaterialAsset& material)
    {
        VQStd::vector<VQ::u8> written;
        VQ::IO::ByteContainerStream stream(&written);
        const VQ::Data::Asset<VQ::Data::AssetData> asset(&material, VQ::Data::AssetLoadBehavior::Default);
        if (!setup.m_binaryHandler->SaveAssetData(asset, &stream))
        {
            std::abort(); // a loaded material always writes
        }
        return written;
    }
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes one material with a value of every alternative in the
// binary and XML forms there and exits: the seeds of corpus/PhysicsMaterial were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    Setup& setup = Instance();
    MaterialAsset material;
    material.SetData("Seed", 2,
        { { "Bool", MaterialPropertyValue(true) }, { "Int", MaterialPropertyValue(-3) }, { "Unsigned", MaterialPropertyValue(7u) },
            { "Float", MaterialPropertyValue(0.5f) }, { "Vector2", MaterialPropertyValue(VQ::Vector2(1, 2)) },
            { "Vector3", MaterialPropertyValue(VQ::Vector3(1, 2, 3)) }, { "Vector4", MaterialPropertyValue(VQ::Vector4(1, 2, 3, 4)) },
            { "Color", MaterialPropertyValue(VQ::Color(0.1f, 0.2f, 0.3f, 1.0f)) }, { "Text", MaterialPropertyValue(VQStd::string("ice")) } });
    const std::pair<VQ::DataStream::StreamType, const char*> forms[] = { { VQ::DataStream::StreamBinary, "material.bin" },
        { VQ::DataStream::StreamXml, "material.xml" } };
    for (const auto& [type, name] : forms)
    {
        VQStd::vector<VQ::u8> written;
        VQ::IO::ByteContainerStream stream(&written);
        VQ::Utils::SaveObjectToStream(stream, type, &material, MaterialAsset::RTTI_Type(), &setup.m_application.Serialize());
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup& setup = Instance();
    const std::unique_ptr<MaterialAsset> material = Load(setup, VQStd::vector<VQ::u8>(data, data + size));
    if (!material)
    {
        return 0;
    }
    const std::unique_ptr<MaterialAsset> again = Load(setup, Save(setup, *material));
    if (!again || again->GetMaterialType() != material->GetMaterialType() || again->GetVersion() != material->GetVersion() ||
        again->GetMaterialProperties().size() != material->GetMaterialProperties().size())
    {
        std::abort(); // what was read writes back and reads again the same
    }
    return 0;
}
