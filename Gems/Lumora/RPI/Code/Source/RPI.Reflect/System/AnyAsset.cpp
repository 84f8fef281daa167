/*
 * Stores one value of an arbitrary reflected type as an asset. On load, an object stream yields a
 * raw object and its type id; the object is cloned into an any of that type, destroyed, and the
 * any is moved into the asset. Saving takes the address and type id back out of the any and writes
 * XML. The creator sets the value directly from memory, and the internal helpers let a caller wait
 * for an asset and report one whose data is not as expected. Loading and saving both need a
 * serialize context, which the handler looks up and keeps.
 */
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* AnyAssetWindow = "AnyAsset";

        // The object is known only by address and type id, so it is destroyed through the factory
        // registered for that type. Null is accepted, which lets callers pass whatever the loader
        // has delivered so far.
        void DestroyLoadedObject(VQ::SerializeContext& context, void* object, const VQ::Uuid& typeId)
        {
            if (!object)
            {
                return;
            }
            const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
            if (classData && classData->m_factory)
            {
                classData->m_factory->Destroy(object);
            }
        }
    } // namespace

    namespace AnyAssetInternal
    {
        bool EnsureReady(VQ::Data::Asset<AnyAsset>& anyAsset)
        {
            // The reference the asset manager hands back carries no hint: the caller's is kept on it, so that the
            // reports, this one's and the caller's later ones, name the asset as the caller did.
            const VQStd::string hint = anyAsset.GetHint();
            // An asset that is already ready skips the asset manager altogether. Otherwise the
            // caller's reference is replaced by the one the manager returns for the same id.
            if (!anyAsset.GetData() || !anyAsset.GetData()->IsReady())
            {
                if (VQ::Data::AssetManager::IsReady())
                {
                    anyAsset = VQ::Data::AssetManager::Instance().GetAsset<AnyAsset>(anyAsset.GetId(), VQ::Data::AssetLoadBehavior::PreLoad);
                    if (anyAsset.GetHint().empty())
                    {
                        anyAsset.SetHint(hint);
                    }
                    if (anyAsset.GetData())
                    {
                        // Blocks the calling thread until the load has ended, whether it succeeded
                        // or not; the check below tells which.
                        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(anyAsset);
                    }
                }
            }
            // Catches every way of not being ready: no running asset manager, no data for the id,
            // or a failed load.
            if (!anyAsset.GetData() || !anyAsset.GetData()->IsReady())
            {
                VQ_Error(AnyAssetWindow, false, "Failed to load asset [%s]", hint.c_str());
                return false;
            }
            return true;
        }

        void ReportUnexpectedData(const VQ::Data::Asset<AnyAsset>& anyAsset)
        {
            VQ_Error(AnyAssetWindow, false, "Asset [%s] doesn't have expected data", anyAsset.GetHint().c_str());
        }
    } // namespace AnyAssetInternal

    void AnyAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
    }

    bool AnyAssetCreator::CreateAnyAsset(const VQStd::any& value, const VQ::Data::AssetId& assetId, VQ::Data::Asset<AnyAsset>& result)
    {
        // Cleared first, so that a caller reusing a reference does not keep its former asset when
        // creation fails.
        result = VQ::Data::Asset<AnyAsset>();
        if (!VQ::Data::AssetManager::IsReady())
        {
            VQ_Error(AnyAssetWindow, false, "The asset manager is not running; no any asset can be created.");
            return false;
        }
        result = VQ::Data::AssetManager::Instance().CreateAsset(assetId, VQ::VqTypeInfo<AnyAsset>::Uuid(), VQ::Data::AssetLoadBehavior::PreLoad);
        if (!result.Get())
        {
            // Without data the reference is of no use, so the caller gets a default one along with
            // false.
            result = VQ::Data::Asset<AnyAsset>();
            return false;
        }
        result.Get()->m_data = value;
        return true;
    }

    void AnyAssetCreator::SetAnyAssetData(const VQStd::any& value, AnyAsset& anyAsset)
    {
        // Replaces the value in place and leaves the asset's status as it was.
        anyAsset.m_data = value;
    }

    AnyAssetHandler::AnyAssetHandler()
        : m_serializeContext(VqFramework::GenericAssetHandlerInternal::ResolveSerializeContext(nullptr))
    {
    }

    VQ::SerializeContext* AnyAssetHandler::GetSerializeContext()
    {
        // The constructor's lookup may have found no context. It is tried again on each use until
        // one turns up, and that one is kept.
        if (!m_serializeContext)
        {
            m_serializeContext = VqFramework::GenericAssetHandlerInternal::ResolveSerializeContext(nullptr);
        }
        return m_serializeContext;
    }

    VQ::Data::AssetHandler::LoadResult AnyAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        AnyAsset* anyAsset = VQ::RttiCast<AnyAsset>(asset.GetData());
        if (!anyAsset)
        {
            VQ_Assert(false, "Asset is of the wrong type.");
            return LoadResult::Error;
        }
        VQ::SerializeContext* context = GetSerializeContext();
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return LoadResult::Error;
        }
        if (!stream)
        {
            return LoadResult::Error;
        }

        // Only one root is the value; any earlier root of a malformed file is destroyed rather than leaked.
        void* object = nullptr;
        VQ::Uuid objectType;
        // Runs for each root the stream delivers and takes over its ownership. On the first call
        // object is still null, so nothing is destroyed; with roots A then B, A is destroyed when
        // B arrives and B is kept. The type id must be replaced together with the pointer, as
        // destruction depends on the pair.
        auto classReady = [&object, &objectType, context](void* classPtr, const VQ::Uuid& classId, VQ::SerializeContext*)
        {
            DestroyLoadedObject(*context, object, objectType);
            object = classPtr;
            objectType = classId;
        };
        const bool loaded = VQ::ObjectStream::LoadBlocking(
            stream.get(), *context, classReady, VQ::ObjectStream::FilterDescriptor(assetLoadFilterCB, 0), {});
        // A load can fail after a root was delivered, so the object is released here too. A stream
        // that loads but holds no root is also an error.
        if (!loaded || !object)
        {
            DestroyLoadedObject(*context, object, objectType);
            return LoadResult::Error;
        }

        VQStd::any value = context->CreateAny(objectType);
        // The any must supply storage of the loaded type to clone into; a null address means that
        // it could not.
        void* target = VQ::Serialize::GetAnyValueAddress(value);
        if (!target)
        {
            VQ_Error(AnyAssetWindow, false, "Type %s cannot be held as the value of an any asset: it is not copyable or not registered.",
                objectType.ToFixedString().c_str());
            DestroyLoadedObject(*context, object, objectType);
            return LoadResult::Error;
        }
        // The clone has to be made before the source is destroyed. The asset's value is replaced
        // last, so a load that fails on the way leaves the former value in place.
        context->CloneObjectInplace(target, object, objectType);
        DestroyLoadedObject(*context, object, objectType);
        anyAsset->m_data = std::move(value);
        return LoadResult::LoadComplete;
    }

    bool AnyAssetHandler::SaveAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, VQ::IO::GenericStream* stream)
    {
        AnyAsset* anyAsset = VQ::RttiCast<AnyAsset>(asset.GetData());
        if (!anyAsset)
        {
            VQ_Assert(false, "Asset is of the wrong type.");
        }
        VQ::SerializeContext* context = GetSerializeContext();
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return false;
        }
        // A wrong asset type is turned away here as well, before m_data is read below.
        if (!anyAsset || !stream)
        {
            return false;
        }
        // The type id comes from the any itself, so the stream names the type that loading later
        // uses to rebuild the value.
        const void* object = VQ::Serialize::GetAnyValueAddress(anyAsset->m_data);
        return VQ::Utils::SaveObjectToStream(
            *stream, VQ::DataStream::StreamXml, object, VQ::Serialize::GetAnyTypeId(anyAsset->m_data), context, nullptr);
    }
} // namespace VQ::RPI
