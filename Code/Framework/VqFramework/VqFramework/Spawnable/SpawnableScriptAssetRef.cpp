/*
 * Wraps a spawnable asset so that scripts, the editor and serialized data can hold it, and keeps
 * the held asset current when it is reloaded. Changes of asset go through SetAsset, which ties the
 * bus connection to the held asset's id. Loading and editor edits write the field directly, so a
 * callback runs SetAsset afterwards to restore that tie. A reload event only swaps the held asset,
 * as the connection already matches.
 */
#include <VqFramework/Spawnable/SpawnableScriptAssetRef.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqFramework::Scripts
{
    namespace
    {
        // Editor attribute ids of the asset field (Crc32 of their names).
        constexpr VQ::u32 AutoExpand = 0x306FF5C0;
        constexpr VQ::u32 ShowProductAssetFileName = 0x77CE89AC;
        constexpr VQ::u32 HideProductFilesInAssetPicker = 0x06F925F5;
        constexpr VQ::u32 AssetPickerTitle = 0x87E29EF5;
        constexpr VQ::u32 ChangeNotify = 0xF793BC19;
        //! The reference may be a parameter of script events.
        constexpr VQ::u32 EnableAsScriptEventParamType = 0xA41E4CB0;
    } // namespace

    //! A loaded reference follows its asset's events without a further call.
    class SpawnableScriptAssetRef::SerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        void OnWriteEnd(void* classPtr) override
        {
            // The serializer fills m_asset without calling SetAsset, which leaves the reference
            // unconnected. Passing the member back to SetAsset makes the connection. The cast
            // relies on this handler being registered for this class alone.
            auto* reference = static_cast<SpawnableScriptAssetRef*>(classPtr);
            reference->SetAsset(reference->m_asset);
        }
    };

    // The handler base is default-constructed, so the copy starts disconnected and SetAsset gives
    // it a connection of its own.
    SpawnableScriptAssetRef::SpawnableScriptAssetRef(const SpawnableScriptAssetRef& rhs)
        : VQ::Data::AssetBus::Handler()
    {
        SetAsset(rhs.m_asset);
    }

    SpawnableScriptAssetRef::SpawnableScriptAssetRef(SpawnableScriptAssetRef&& rhs)
        : VQ::Data::AssetBus::Handler()
    {
        // Moving copies the asset: the source keeps both its asset and its bus connection.
        SetAsset(rhs.m_asset);
    }

    SpawnableScriptAssetRef& SpawnableScriptAssetRef::operator=(const SpawnableScriptAssetRef& rhs)
    {
        // Self-assignment would only drop the connection and make it again.
        if (this != &rhs)
        {
            SetAsset(rhs.m_asset);
        }
        return *this;
    }

    SpawnableScriptAssetRef& SpawnableScriptAssetRef::operator=(SpawnableScriptAssetRef&& rhs)
    {
        if (this != &rhs)
        {
            SetAsset(rhs.m_asset);
        }
        return *this;
    }

    SpawnableScriptAssetRef::~SpawnableScriptAssetRef() { BusDisconnect(); }

    void SpawnableScriptAssetRef::SetAsset(const VQ::Data::Asset<Spawnable>& asset)
    {
        // The connection is addressed by asset id, so the old one is dropped before the new asset
        // is stored. An asset with an invalid id empties the reference and leaves it listening to
        // nothing.
        if (BusIsConnected())
        {
            BusDisconnect();
        }
        m_asset = asset;
        if (m_asset.GetId().IsValid())
        {
            BusConnect(m_asset.GetId());
        }
    }

    void SpawnableScriptAssetRef::SetAssetId(const VQ::Data::AssetId& assetId)
    {
        // The same id keeps the current asset object and its connection. Two invalid ids that
        // compare equal also end here.
        if (assetId == m_asset.GetId())
        {
            return;
        }
        // Found or created without loading: a script that names an asset decides itself when it is loaded.
        VQ::Data::Asset<Spawnable> asset(assetId, VQ::VqTypeInfo<Spawnable>::Uuid());
        // Without a running asset manager the reference still gets a handle carrying the id and
        // type, so GetAssetId works and the bus connection is made.
        if (VQ::Data::AssetManager::IsReady())
        {
            asset = VQ::Data::AssetManager::Instance().FindOrCreateAsset(
                assetId, VQ::VqTypeInfo<Spawnable>::Uuid(), VQ::Data::AssetLoadBehavior::NoLoad);
        }
        SetAsset(asset);
    }

    // Called by the editor after it has changed m_asset in place; the connection may still be on
    // the previous id until SetAsset renews it.
    void SpawnableScriptAssetRef::OnSpawnAssetChanged() { SetAsset(m_asset); }

    // The event arrives on the id already connected, so only the held asset is replaced. SetAsset
    // here would disconnect and reconnect in the middle of the event.
    void SpawnableScriptAssetRef::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) { m_asset = asset; }

    void SpawnableScriptAssetRef::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Static, because the serialize context is given its address and may use it long after
            // this function returns.
            static SerializationEvents s_events;
            serialize->Class<SpawnableScriptAssetRef>()->Version(0)->EventHandler(&s_events)->Field("asset", &SpawnableScriptAssetRef::m_asset);
            // Each container instantiation is a separate type to the serializer. These three cover
            // lists of references and maps keyed by string or by number.
            VQ::SerializeGenericTypeInfo<VQStd::vector<SpawnableScriptAssetRef>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::unordered_map<VQStd::string, SpawnableScriptAssetRef>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::unordered_map<double, SpawnableScriptAssetRef>>::GetGenericInfo()->Reflect(serialize);

            // Null when the serialize context carries no edit data, in which case the editor
            // layout is skipped.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<SpawnableScriptAssetRef>(
                        "SpawnableScriptAssetRef", "A wrapper around spawnable asset to be used as a variable in Zurodi Vuroda.")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(AutoExpand), true)
                    ->DataElement(VQ::Crc32(0u), &SpawnableScriptAssetRef::m_asset, "asset", "")
                    ->Attribute(VQ::Crc32(ShowProductAssetFileName), false)
                    ->Attribute(VQ::Crc32(HideProductFilesInAssetPicker), true)
                    ->Attribute(VQ::Crc32(AssetPickerTitle), "Spawnable Asset")
                    ->Attribute(VQ::Crc32(ChangeNotify), &SpawnableScriptAssetRef::OnSpawnAssetChanged);
            }
        }

        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The type GetAsset and SetAsset pass; without it scripts could not bind either method.
            behavior->Class<VQ::Data::Asset<Spawnable>>("SpawnableAsset")
                ->Attribute(VQ::Script::Attributes::ExcludeFrom, VQ::Script::Attributes::ExcludeFlags::ListAndDocumentation);
            // Scripts bind to the quoted method names, so renaming one breaks the scripts that
            // call it even if the C++ method is unchanged.
            behavior->Class<SpawnableScriptAssetRef>("SpawnableScriptAssetRef")
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(EnableAsScriptEventParamType), true)
                ->Attribute(VQ::Script::Attributes::Category, "Prefab/Spawning")
                ->Attribute(VQ::Script::Attributes::Module, "prefabs")
                ->ConstructorWithClass<SpawnableScriptAssetRef>()
                ->Method("GetAsset", &SpawnableScriptAssetRef::GetAsset)
                ->Method("SetAsset", &SpawnableScriptAssetRef::SetAsset)
                ->Method("GetAssetId", &SpawnableScriptAssetRef::GetAssetId)
                ->Method("SetAssetId", &SpawnableScriptAssetRef::SetAssetId)
                ->Method("IsValid", &SpawnableScriptAssetRef::IsValid);
        }
    }
} // namespace VqFramework::Scripts
