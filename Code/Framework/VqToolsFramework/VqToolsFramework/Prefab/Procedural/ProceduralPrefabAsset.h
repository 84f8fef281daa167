#pragma once
// The asset type under which the asset catalog knows procedural prefab
// products (".procprefab"), and a reflectable holder of one prefab document
// whose JSON form is the document itself, so a prefab can be a field of
// reflected data and pass through the JSON serializer unchanged.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::Prefab
{
    class ProceduralPrefabAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(ProceduralPrefabAsset, "{9B7C8459-471E-4EAD-A363-7990CC4065A9}", VQ::Data::AssetData);
        VQ_CLASS_ALLOCATOR(ProceduralPrefabAsset, VQ::SystemAllocator);

        explicit ProceduralPrefabAsset(const VQ::Data::AssetId& assetId = VQ::Data::AssetId());

        static void Reflect(VQ::ReflectContext* context);
        static bool UseProceduralPrefabs() { return true; }

        const VQStd::string& GetTemplateName() const { return m_templateName; }
        void SetTemplateName(VQStd::string templateName) { m_templateName = std::move(templateName); }
        VqToolsFramework::Prefab::TemplateId GetTemplateId() const { return m_templateId; }
        void SetTemplateId(VqToolsFramework::Prefab::TemplateId templateId) { m_templateId = templateId; }

    private:
        VQStd::string m_templateName;
        VqToolsFramework::Prefab::TemplateId m_templateId = VqToolsFramework::Prefab::InvalidTemplateId;
    };

    class PrefabDomData
    {
    public:
        VQ_RTTI(PrefabDomData, "{C73A3360-D772-4D41-9118-A039BF9340C1}");
        VQ_CLASS_ALLOCATOR(PrefabDomData, VQ::SystemAllocator);
        virtual ~PrefabDomData() = default;

        static void Reflect(VQ::ReflectContext* context);

        //! Drops the held document and deep-copies the value into a fresh one.
        void CopyValue(const VqToolsFramework::Prefab::PrefabDomValue& value);
        const VqToolsFramework::Prefab::PrefabDom& GetValue() const { return m_dom; }

    private:
        VqToolsFramework::Prefab::PrefabDom m_dom;
    };

    //! Reads and writes a PrefabDomData as its document; a load needs an object with members.
    class PrefabDomDataJsonSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(PrefabDomDataJsonSerializer, "{9FC48652-A00B-4EFA-8FD9-345A8E625439}", VQ::BaseJsonSerializer);
        VQ_CLASS_ALLOCATOR(PrefabDomDataJsonSerializer, VQ::SystemAllocator);

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };
} // namespace VQ::Prefab
