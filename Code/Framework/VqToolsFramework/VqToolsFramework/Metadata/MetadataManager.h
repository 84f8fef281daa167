#pragma once
// The system component that answers IMetadataRequests: reflected values read
// from and written to ".meta" side files at JSON Pointer keys. A stored object
// carries "__version", its class's serialize-context version, as its last
// member. No state is kept between calls.

#include <VqToolsFramework/Metadata/MetadataManagerInterface.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/expected.h>

namespace VQ::Serialize
{
    class ClassData;
}

namespace VqToolsFramework
{
    class MetadataManager
        : public VQ::Component
        , public VQ::Interface<IMetadataRequests>::Registrar
    {
    public:
        VQ_COMPONENT(MetadataManager, "{CB738803-3B6C-4B62-9DC2-1980D340F288}", VQ::Component);

        static constexpr int MetadataVersion = 1;

        static void Reflect(VQ::ReflectContext* context);

        void Activate() override {}
        void Deactivate() override {}

        VQ::Outcome<bool, VQStd::string> GetValue(VQ::IO::PathView file, VQStd::string_view key, void* outValue, const VQ::Uuid& typeId) override;
        VQ::Outcome<bool, VQStd::string> GetJson(VQ::IO::PathView file, VQStd::string_view key, rapidjson::Document& outJson) override;
        VQ::Outcome<bool, VQStd::string> GetValueVersion(VQ::IO::PathView file, VQStd::string_view key, int& version) override;
        VQ::Outcome<void, VQStd::string> SetValue(VQ::IO::PathView file, VQStd::string_view key, const void* inValue, const VQ::Uuid& typeId) override;

        //! "a/b.png" → "a/b.png.meta", "a/b" → "a/b.meta"; a path ending in ".meta" is its own side file.
        static VQ::IO::Path ToMetadataPath(VQ::IO::Path file);
        //! The serialize context's record of the type, or why there is none.
        static VQStd::expected<const VQ::Serialize::ClassData*, VQStd::string> GetClassData(const VQ::Uuid& typeId);

        using IMetadataRequests::GetValue;
        using IMetadataRequests::SetValue;
    };
} // namespace VqToolsFramework
