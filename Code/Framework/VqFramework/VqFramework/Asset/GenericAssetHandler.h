#pragma once
// The asset handler of every asset class whose whole content is one reflected
// object: it creates the object, reads and writes it as an object stream,
// registers itself with the asset catalog and the asset manager, and answers
// the asset-type-info bus for its class. Its fields are fixed at construction,
// so the asset manager may call it from any of its threads.
//
//   auto handler = VQStd::make_unique<GenericAssetHandler<MyAsset>>("My Asset", "Other", "myasset");
//   handler->Register();
//
// Destruction unregisters the handler from the asset manager while it is
// still whole; the catalog keeps the type and the extension.

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ObjectStream.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    //! Tools recognise a generic handler by this type.
    class GenericAssetHandlerBase : public VQ::Data::AssetHandler
    {
    public:
        VQ_RTTI(GenericAssetHandlerBase, "{B153B8B5-25CC-4BB7-A2BD-9A47ECF4123C}", VQ::Data::AssetHandler);
    };

    // The parts of the handler that do not depend on the asset class.
    namespace GenericAssetHandlerInternal
    {
        //! The extension without one leading dot; a missing or empty one is an assertion.
        VQStd::string StoredExtension(const char* extension);
        //! The given context, else the component application's (which may be none).
        VQ::SerializeContext* ResolveSerializeContext(VQ::SerializeContext* context);
        //! Enables the catalog for the type, adds the extension, and registers the handler with the asset manager.
        void Register(VQ::Data::AssetHandler& handler, const VQ::Data::AssetType& assetType, const VQStd::string& extension);
        //! Unregisters the handler from the asset manager when it is registered there.
        void Unregister(VQ::Data::AssetHandler& handler);
        //! Whether the catalog's path of the asset ends in exactly this extension (case-sensitive).
        bool HasExtension(const VQ::Data::AssetId& id, const VQStd::string& extension);
        void ReportWrongType();
        bool Save(const void* object, const VQ::Uuid& typeId, VQ::IO::GenericStream* stream, VQ::DataStream::StreamType streamType,
            VQ::SerializeContext* context);
        VQ::Data::AssetHandler::LoadResult Load(void* object, const VQ::Uuid& typeId, const std::shared_ptr<VQ::Data::AssetDataStream>& stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB, VQ::SerializeContext* context);
    } // namespace GenericAssetHandlerInternal

    template<class AssetType>
    class GenericAssetHandler
        : public GenericAssetHandlerBase
        , public VQ::AssetTypeInfoBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(GenericAssetHandler, VQ::SystemAllocator)

        // One identity for every asset class: tools ask whether a handler is generic, not for which class.
        static const char* TYPEINFO_Name() { return "GenericAssetHandler<AssetType>"; }
        static VQ::Uuid TYPEINFO_Uuid()
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{8B36B3E8-8C0B-4297-BDA2-1648C155C78E}");
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(GenericAssetHandler, GenericAssetHandlerBase)

        GenericAssetHandler(const char* displayName, const char* group, const char* extension, const VQ::Uuid& componentTypeId = VQ::Uuid(),
            VQ::SerializeContext* serializeContext = nullptr, VQ::DataStream::StreamType streamType = VQ::DataStream::StreamXml)
            : m_displayName(displayName ? displayName : "")
            , m_group(group ? group : "")
            , m_extension(GenericAssetHandlerInternal::StoredExtension(extension))
            , m_componentTypeId(componentTypeId)
            , m_serializeContext(GenericAssetHandlerInternal::ResolveSerializeContext(serializeContext))
            , m_streamType(streamType)
        {
            VQ::AssetTypeInfoBus::Handler::BusConnect(VQ::VqTypeInfo<AssetType>::Uuid());
        }

        ~GenericAssetHandler() override
        {
            VQ::AssetTypeInfoBus::Handler::BusDisconnect();
            // Here, not in the base's destructor: the manager finishes its work with the handler first, and an
            // asset let go meanwhile is destroyed through DestroyAsset, which must not reach a half-destroyed handler.
            GenericAssetHandlerInternal::Unregister(*this);
        }

        void Register() { GenericAssetHandlerInternal::Register(*this, VQ::VqTypeInfo<AssetType>::Uuid(), m_extension); }

        VQ::Data::AssetData* CreateAsset(const VQ::Data::AssetId& id, const VQ::Data::AssetType& type) override
        {
            VQ_UNUSED(id);
            VQ_UNUSED(type);
            return new AssetType();
        }

        bool SaveAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, VQ::IO::GenericStream* stream) override
        {
            const AssetType* data = VQ::RttiCast<AssetType>(asset.GetData());
            if (!data)
            {
                GenericAssetHandlerInternal::ReportWrongType();
                return false;
            }
            return GenericAssetHandlerInternal::Save(data, VQ::VqTypeInfo<AssetType>::Uuid(), stream, m_streamType, m_serializeContext);
        }

        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override
        {
            AssetType* data = VQ::RttiCast<AssetType>(asset.GetData());
            if (!data)
            {
                GenericAssetHandlerInternal::ReportWrongType();
            }
            VQ_Assert(m_serializeContext, "Unable to retrieve serialize context.");
            if (!data)
            {
                return LoadResult::Error;
            }
            return GenericAssetHandlerInternal::Load(data, VQ::VqTypeInfo<AssetType>::Uuid(), stream, assetLoadFilterCB, m_serializeContext);
        }

        void DestroyAsset(VQ::Data::AssetData* ptr) override { delete ptr; }

        void GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes) override { assetTypes.push_back(VQ::VqTypeInfo<AssetType>::Uuid()); }

        bool AcceptsAsset(const VQ::Data::AssetId& id) override { return GenericAssetHandlerInternal::HasExtension(id, m_extension); }

        VQ::Data::AssetType GetAssetType() const override { return VQ::VqTypeInfo<AssetType>::Uuid(); }
        const char* GetAssetTypeDisplayName() const override { return m_displayName.c_str(); }
        const char* GetGroup() const override { return m_group.c_str(); }
        VQ::Uuid GetComponentTypeId() const override { return m_componentTypeId; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) override { extensions.push_back(m_extension); }

    private:
        VQStd::string m_displayName;
        VQStd::string m_group;
        VQStd::string m_extension;
        VQ::Uuid m_componentTypeId;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQ::DataStream::StreamType m_streamType = VQ::DataStream::StreamXml;
    };
} // namespace VqFramework
