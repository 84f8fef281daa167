// libFuzzer entry point for the spawnable product reader: any bytes handed to
// the spawnable asset handler as a product file must load or fail with a
// report, never crash, leak or allocate without bound. Its entities may carry
// transform and non-uniform scale components, whose older layouts are converted
// while reading. A spawnable that loads
// has had its aliases resolved: its alias list must be sorted, with at most one
// Keep, Disable or Replace per source entity.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqFramework/Components/NonUniformScaleComponent.h>
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{
    using VqFramework::Spawnable;
    using Type = Spawnable::EntityAliasType;

    struct Setup
    {
        Setup()
        {
            VQ::MathReflect(&m_application.Serialize());
            VQ::Data::AssetData::Reflect(&m_application.Serialize());
            VQ::Entity::Reflect(&m_application.Serialize());
            VqFramework::SpawnableMetaData::Reflect(&m_application.Serialize());
            Spawnable::Reflect(&m_application.Serialize());
            VqFramework::TransformComponent::Reflect(&m_application.Serialize());
            VqFramework::NonUniformScaleComponent::Reflect(&m_application.Serialize());
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VqFramework::SpawnableAssetHandler m_handler;
    };

    Setup& Instance()
    {
        static Setup setup;
        return setup;
    }

    void CheckResolved(const Spawnable& spawnable)
    {
        Spawnable::EntityAliasConstVisitor aliases = spawnable.TryGetAliasesConst();
        const Spawnable::EntityAlias* previous = nullptr;
        for (const Spawnable::EntityAlias& alias : aliases)
        {
            if (previous && alias.HasLowerIndex(*previous))
            {
                std::abort(); // resolution leaves the list sorted
            }
            const bool base = alias.m_aliasType == Type::Keep || alias.m_aliasType == Type::Disable || alias.m_aliasType == Type::Replace;
            const bool previousBase = previous &&
                (previous->m_aliasType == Type::Keep || previous->m_aliasType == Type::Disable || previous->m_aliasType == Type::Replace);
            if (base && previousBase && previous->m_sourceIndex == alias.m_sourceIndex)
            {
                std::abort(); // one base alias per source entity
            }
            previous = &alias;
        }
    }
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes one spawnable with entities, metadata and aliases
// in the binary and XML forms there and exits: the seeds of corpus/Spawnable were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    Setup& setup = Instance();
    Spawnable spawnable;
    spawnable.GetMetaData() =
        VqFramework::SpawnableMetaData(VqFramework::SpawnableMetaData::Table{ { VqFramework::SpawnableMetaData::GetKeyHash("Level"), VQ::s64{ 3 } } });
    for (VQ::u64 i = 0; i < 3; ++i)
    {
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 + i), "entity"));
    }
    auto* transform = new VqFramework::TransformComponent();
    VQ::TransformConfig placed(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f)));
    placed.m_parentId = VQ::EntityId(101);
    placed.m_isStatic = true;
    transform->SetConfiguration(placed);
    spawnable.GetEntities()[0]->AddComponent(transform);
    auto* scale = new VqFramework::NonUniformScaleComponent();
    scale->SetScale(VQ::Vector3(1.0f, 2.0f, 0.5f));
    spawnable.GetEntities()[0]->AddComponent(scale);
    {
        Spawnable::EntityAliasVisitor writer = spawnable.TryGetAliases();
        const VQ::Data::Asset<Spawnable> target(VQ::Data::AssetId(VQ::Uuid::CreateString("{5A1B2C3D-0000-4000-8000-000000000001}"), 0),
            VQ::VqTypeInfo<Spawnable>::Uuid(), "target.spawnable");
        writer.AddAlias(target, VQ::Crc32(1u), 2, 0, Type::Merge, false);
        writer.AddAlias(target, VQ::Crc32(1u), 1, 0, Type::Replace, false);
        writer.AddAlias({}, VQ::Crc32(0u), 0, 0, Type::Disable, false);
    }
    const std::pair<VQ::DataStream::StreamType, const char*> forms[] = { { VQ::DataStream::StreamBinary, "spawnable.bin" },
        { VQ::DataStream::StreamXml, "spawnable.xml" } };
    for (const auto& [type, name] : forms)
    {
        VQStd::vector<VQ::u8> written;
        VQ::IO::ByteContainerStream stream(&written);
        VQ::Utils::SaveObjectToStream(stream, type, &spawnable, VQ::VqTypeInfo<Spawnable>::Uuid(), &setup.m_application.Serialize());
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup& setup = Instance();
    auto spawnable = std::make_unique<Spawnable>(VQ::Data::AssetId(VQ::Uuid::CreateString("{5A1B2C3D-0000-4000-8000-0000000000FF}"), 0),
        VQ::Data::AssetStatus::Loading);
    spawnable->Acquire(); // owned here, not by the reference
    {
        const VQ::Data::Asset<VQ::Data::AssetData> asset(spawnable.get(), VQ::Data::AssetLoadBehavior::Default);
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQStd::vector<VQ::u8>(data, data + size));
        // Referenced assets are never queued: there is no asset manager here.
        const auto noLoads = [](const VQ::Data::AssetFilterInfo&) { return false; };
        if (setup.m_handler.LoadAssetData(asset, stream, noLoads) == VQ::Data::AssetHandler::LoadResult::LoadComplete)
        {
            CheckResolved(*spawnable);
        }
    }
    return 0;
}
