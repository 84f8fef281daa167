#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponent.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/Viewport/EditorViewportIconDisplayInterface.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        constexpr const char* EntityIconService = "EditorEntityIconService";
    } // namespace

    VQ::s32 EditorEntityIconComponent::EntityIcon::GetEntityIconTextureId()
    {
        if (m_iconId == 0)
        {
            if (auto* display = VQ::Interface<EditorViewportIconDisplayInterface>::Get())
            {
                m_iconId = display->GetIconIdForPath(m_path);
            }
        }
        return m_iconId;
    }

    EditorEntityIconComponent::~EditorEntityIconComponent()
    {
        EditorEntityIconComponentRequestBus::Handler::BusDisconnect();
        EditorInspectorComponentNotificationBus::Handler::BusDisconnect();
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileAnnouncing);
    }

    bool EditorEntityIconComponent::AnnounceIconChanged()
    {
        // A listener may delete the entity: the later ones are given a copy of the id, not this component's. One that
        // changes the icon again has had everyone told the newer one already: this one reaches nobody after that.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
        const VQ::Data::AssetId announced = m_entityIconAssetId;
        const VQ::u64 told = ++m_iconsAnnounced;
        EditorEntityIconComponentNotificationBus::Event(GetEntityId(),
            [this, &watch, &announced, told](EditorEntityIconComponentNotifications* handler)
            {
                if (watch.Destroyed() || m_iconsAnnounced == told)
                {
                    handler->OnEntityIconChanged(announced);
                }
            });
        return !watch.Destroyed();
    }

    void EditorEntityIconComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityIconComponent, EditorComponentBase>()->Field(
                "EntityIconAssetId", &EditorEntityIconComponent::m_entityIconAssetId);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorEntityIconComponent>("Entity Icon", "Edit-time entity icon in entity-inspector and viewport")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("HideIcon"), true)
                    ->Attribute(VQ::Crc32("SliceFlags"), 48);
            }
        }
    }

    void EditorEntityIconComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EntityIconService));
    }

    void EditorEntityIconComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EntityIconService));
    }

    void EditorEntityIconComponent::Activate()
    {
        m_needsRefresh = true;
        EditorComponentBase::Activate();
        EditorEntityIconComponentRequestBus::Handler::BusConnect(GetEntityId());
        EditorInspectorComponentNotificationBus::Handler::BusConnect(GetEntityId());
    }

    void EditorEntityIconComponent::Deactivate()
    {
        EditorEntityIconComponentRequestBus::Handler::BusDisconnect();
        EditorInspectorComponentNotificationBus::Handler::BusDisconnect();
        EditorComponentBase::Deactivate();
    }

    void EditorEntityIconComponent::SetEntityIconAsset(const VQ::Data::AssetId& assetId)
    {
        if (assetId == m_entityIconAssetId)
        {
            return;
        }
        if (!assetId.IsValid())
        {
            m_needsRefresh = true;
        }
        m_entityIconAssetId = assetId;
        m_entityIconCache.m_path = CalculateEntityIconPath();
        m_entityIconCache.m_iconId = 0;
        if (AnnounceIconChanged())
        {
            SetDirty();
        }
    }

    VQStd::string EditorEntityIconComponent::GetEntityIconPath()
    {
        RefreshCachesIfNecessary();
        return m_entityIconCache.m_path;
    }

    VQ::s32 EditorEntityIconComponent::GetEntityIconTextureId()
    {
        RefreshCachesIfNecessary();
        return m_entityIconCache.GetEntityIconTextureId();
    }

    bool EditorEntityIconComponent::IsEntityIconHiddenInViewport()
    {
        RefreshCachesIfNecessary();
        return !m_entityIconAssetId.IsValid() && m_preferNoViewportIcon;
    }

    void EditorEntityIconComponent::OnComponentOrderChanged()
    {
        if (m_entityIconAssetId.IsValid())
        {
            return;
        }
        const bool preferChanged = UpdatePreferNoViewportIconFlag();
        const bool firstChanged = UpdateFirstComponentIdCache();
        if (firstChanged)
        {
            m_entityIconCache.m_path = GetDefaultEntityIconPath();
            m_entityIconCache.m_iconId = 0;
        }
        // The caches are current from here on. A listener told below may make them stale again (restart the
        // entity, clear a chosen icon): its mark must outlive this call.
        m_needsRefresh = false;
        if (firstChanged || preferChanged)
        {
            AnnounceIconChanged();
        }
    }

    void EditorEntityIconComponent::RefreshCachesIfNecessary()
    {
        if (!m_needsRefresh)
        {
            return;
        }
        m_needsRefresh = false;
        // Derived afresh even when a first component is known: components come and go while the entity is
        // inactive, and the one remembered may be gone or no longer the first.
        UpdatePreferNoViewportIconFlag();
        UpdateFirstComponentIdCache();
        m_entityIconCache.m_path = CalculateEntityIconPath();
        m_entityIconCache.m_iconId = 0;
    }

    bool EditorEntityIconComponent::UpdatePreferNoViewportIconFlag()
    {
        const bool before = m_preferNoViewportIcon;
        ComponentOrderArray order;
        EditorInspectorComponentRequestBus::EventResult(order, GetEntityId(), &EditorInspectorComponentRequests::GetComponentOrderArray);
        bool prefer = false;
        VQ::Entity* entity = GetEntity();
        if (!order.empty() && entity)
        {
            VQ::SerializeContext* serialize = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ_Assert(serialize, "No serialize context");
            for (VQ::ComponentId id : order)
            {
                if (!serialize || prefer)
                {
                    break;
                }
                VQ::Component* component = entity->FindComponent(id);
                const VQ::SerializeContext::ClassData* classData =
                    component ? serialize->FindClassData(VqToolsFramework::GetUnderlyingComponentType(*component)) : nullptr;
                const VQ::Edit::ClassData* editData = classData ? classData->m_editData : nullptr;
                const VQ::Edit::ElementData* editorData = editData ? editData->FindElementData(VQ::AttributeId(VQ::Crc32("EditorData"))) : nullptr;
                VQ::Attribute* attribute = editorData ? editorData->FindAttribute(VQ::AttributeId(VQ::Crc32("PreferNoViewportIcon"))) : nullptr;
                // Read from the component itself: the flag may be one of its members rather than a value of the class.
                bool flag = false;
                prefer = VQ::ReadAttributeValue(attribute, const_cast<VQ::Component*>(&GetUnderlyingComponent(*component)), flag) && flag;
            }
        }
        m_preferNoViewportIcon = prefer;
        return prefer != before;
    }

    bool EditorEntityIconComponent::UpdateFirstComponentIdCache()
    {
        const VQ::ComponentId before = m_firstComponentIdCache;
        VQ::ComponentId candidate = 0;
        if (VQ::Entity* entity = GetEntity())
        {
            VQ::Entity::ComponentArrayType components = entity->GetComponents();
            RemoveHiddenComponents(components);
            SortComponentsByOrder(entity->GetId(), components);
            SortComponentsByPriority(components);
            for (std::size_t index = 0; index < components.size(); ++index)
            {
                if (index == 0)
                {
                    candidate = components[0]->GetId();
                }
                else if (IsComponentDraggable(components[index]))
                {
                    candidate = components[index]->GetId();
                    break;
                }
            }
        }
        m_firstComponentIdCache = candidate;
        return candidate != before;
    }

    VQStd::string EditorEntityIconComponent::CalculateEntityIconPath()
    {
        VQStd::string path = GetEntityIconAssetPath();
        return path.empty() ? GetDefaultEntityIconPath() : path;
    }

    VQStd::string EditorEntityIconComponent::GetEntityIconAssetPath() const
    {
        if (!m_entityIconAssetId.IsValid())
        {
            return {};
        }
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, m_entityIconAssetId);
        if (info.m_assetType.IsNull())
        {
            return {};
        }
        VQStd::string fullPath;
        bool found = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, info.m_relativePath, fullPath);
        return found ? fullPath : VQStd::string();
    }

    VQStd::string EditorEntityIconComponent::GetDefaultEntityIconPath()
    {
        RefreshCachesIfNecessary();
        VQ::Entity* entity = GetEntity();
        if (m_firstComponentIdCache != 0 && entity)
        {
            if (VQ::Component* component = entity->FindComponent(m_firstComponentIdCache))
            {
                VQStd::string path;
                EditorRequestBus::BroadcastResult(
                    path, &EditorRequests::GetComponentIconPath, VqToolsFramework::GetUnderlyingComponentType(*component), VQ::Crc32("ViewportIcon"), component);
                if (!path.empty())
                {
                    return path;
                }
            }
        }
        VQStd::string path;
        EditorRequestBus::BroadcastResult(path, &EditorRequests::GetDefaultEntityIcon);
        return path;
    }
} // namespace VqToolsFramework::Components
