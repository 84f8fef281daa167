#pragma once
// Collision layers: each physical object belongs to one of 64 layers, and a
// collision group (CollisionGroups.h) is a set of layers. A layer is one byte,
// passed by value; its mask is computed on demand. CollisionLayers is the
// table of the 64 layer names, held by the collision configuration. Lookups by
// name never fail hard: they give layer 0 and report a warning.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class CollisionLayer
    {
    public:
        VQ_TYPE_INFO(CollisionLayer, "{5AA459C8-2D92-46D2-9154-ED49EE4FE70E}");
        VQ_CLASS_ALLOCATOR(CollisionLayer, VQ::SystemAllocator);

        static constexpr VQ::u8 MaxLayerIndex = 63;
        static const CollisionLayer Default;

        static void Reflect(VQ::ReflectContext* context);

        //! Layer 0, the same as Default; the serializer's factory makes layers this way.
        CollisionLayer() = default;
        //! An index above 63 is reported and kept; the mask then uses the index modulo 64.
        CollisionLayer(VQ::u8 index);
        //! The layer the physics back end gives the name, layer 0 when none answers.
        CollisionLayer(const VQStd::string& layerName);

        VQ::u8 GetIndex() const { return m_index; }
        void SetIndex(VQ::u8 index);
        VQ::u64 GetMask() const { return VQ::u64(1) << (m_index % 64); }

        bool operator==(const CollisionLayer& other) const { return m_index == other.m_index; }
        bool operator!=(const CollisionLayer& other) const { return !(*this == other); }

    private:
        VQ::u8 m_index = 0;
    };

    class CollisionLayers
    {
    public:
        VQ_TYPE_INFO(CollisionLayers, "{68E7CB59-29BC-4825-AE99-182D6421EE65}");
        VQ_CLASS_ALLOCATOR(CollisionLayers, VQ::SystemAllocator);

        static constexpr std::size_t LayerCount = 64;
        using Names = VQStd::array<VQStd::string, LayerCount>;

        static void Reflect(VQ::ReflectContext* context);

        //! The lowest layer of that exact (case-sensitive) name; an empty name fails silently, an unknown one with a warning.
        bool TryGetLayer(const VQStd::string& layerName, CollisionLayer& layer) const;
        //! The layer of that name, else layer 0.
        CollisionLayer GetLayer(const VQStd::string& layerName) const;
        //! A layer index above 63 is reported and answers an empty name.
        const VQStd::string& GetName(CollisionLayer layer) const;
        const Names& GetNames() const { return m_names; }
        //! A layer index above 63 is reported and changes nothing.
        void SetName(CollisionLayer layer, const VQStd::string& layerName);
        //! An index above 63 is warned about and changes nothing.
        void SetName(VQ::u64 layerIndex, const VQStd::string& layerName);

        bool operator==(const CollisionLayers& other) const { return m_names == other.m_names; }
        bool operator!=(const CollisionLayers& other) const { return !(*this == other); }

    private:
        Names m_names;
    };
} // namespace VqPhysics
