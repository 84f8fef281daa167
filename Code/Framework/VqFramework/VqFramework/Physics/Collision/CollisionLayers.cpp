#include <VqFramework/Physics/Collision/CollisionLayers.h>
#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqPhysics
{
    namespace
    {
        void CheckIndex(VQ::u8 index)
        {
            VQ_Assert(index <= CollisionLayer::MaxLayerIndex, "Index is too large. Valid values are 0-%d", CollisionLayer::MaxLayerIndex);
        }

        const VQStd::string& NoName()
        {
            static const VQStd::string s_empty;
            return s_empty;
        }

        //! A stored index is data, not a caller's promise: one past the last layer would wrap its mask onto the
        //! layer 64 below (200 collides as 8), so it is reported and the layer read is the default one.
        class StoredIndexCheck : public VQ::Serialize::IEventHandler
        {
        public:
            void OnWriteEnd(void* classPtr) override
            {
                auto* layer = static_cast<CollisionLayer*>(classPtr);
                if (layer->GetIndex() > CollisionLayer::MaxLayerIndex)
                {
                    VQ_Error("CollisionLayers", false, "Stored collision layer index %u is past the last layer %d; the default layer is used",
                        static_cast<unsigned>(layer->GetIndex()), CollisionLayer::MaxLayerIndex);
                    *layer = CollisionLayer::Default;
                }
            }
        };
    } // namespace

    const CollisionLayer CollisionLayer::Default{ VQ::u8(0) };

    CollisionLayer::CollisionLayer(VQ::u8 index)
        : m_index(index)
    {
        CheckIndex(index);
    }

    CollisionLayer::CollisionLayer(const VQStd::string& layerName)
        : m_index(Default.m_index)
    {
        CollisionLayer resolved = Default;
        Physics::CollisionRequestBus::BroadcastResult(resolved, &Physics::CollisionRequests::ResolveCollisionLayer, layerName);
        m_index = resolved.m_index;
    }

    void CollisionLayer::SetIndex(VQ::u8 index)
    {
        CheckIndex(index);
        m_index = index;
    }

    void CollisionLayer::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            static StoredIndexCheck s_storedIndexCheck;
            serialize->Class<CollisionLayer>()->Version(1)->EventHandler(&s_storedIndexCheck)->Field("Index", &CollisionLayer::m_index);
        }
    }

    bool CollisionLayers::TryGetLayer(const VQStd::string& layerName, CollisionLayer& layer) const
    {
        if (layerName.empty())
        {
            return false;
        }
        for (std::size_t index = 0; index < LayerCount; ++index)
        {
            if (m_names[index] == layerName)
            {
                layer = CollisionLayer(static_cast<VQ::u8>(index));
                return true;
            }
        }
        VQ_Warning("CollisionLayers", false, "Could not find collision layer:%s. Does it exist in the physx configuration window?", layerName.c_str());
        return false;
    }

    CollisionLayer CollisionLayers::GetLayer(const VQStd::string& layerName) const
    {
        CollisionLayer layer = CollisionLayer::Default;
        TryGetLayer(layerName, layer);
        return layer;
    }

    const VQStd::string& CollisionLayers::GetName(CollisionLayer layer) const
    {
        if (layer.GetIndex() >= LayerCount)
        {
            VQ_Assert(false, "out of range");
            return NoName();
        }
        return m_names[layer.GetIndex()];
    }

    void CollisionLayers::SetName(CollisionLayer layer, const VQStd::string& layerName)
    {
        if (layer.GetIndex() >= LayerCount)
        {
            VQ_Assert(false, "out of range");
            return;
        }
        m_names[layer.GetIndex()] = layerName;
    }

    void CollisionLayers::SetName(VQ::u64 layerIndex, const VQStd::string& layerName)
    {
        if (layerIndex >= LayerCount)
        {
            VQ_Warning("PhysX Collision Layers", false, "Trying to set layer name of layer with invalid index: %llu",
                static_cast<unsigned long long>(layerIndex));
            return;
        }
        m_names[layerIndex] = layerName;
    }

    void CollisionLayers::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CollisionLayers>()->Version(1)->Field("LayerNames", &CollisionLayers::m_names);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<CollisionLayers>("碰撞层", "List of defined collision layers")
                    ->ClassElement(Physics::Edit::EditorData, "")
                    ->Attribute(Physics::Edit::AutoExpand, true)
                    ->DataElement(Physics::Edit::DefaultHandler, &CollisionLayers::m_names, "Layers", "Names of each collision layer")
                    ->Attribute(Physics::Edit::Visibility, VQ::Crc32(Physics::Edit::PropertyVisibility_ShowChildrenOnly));
            }
        }
    }
} // namespace VqPhysics
