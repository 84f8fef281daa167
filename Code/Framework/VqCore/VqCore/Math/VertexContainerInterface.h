#pragma once
// The requests through which editors read and change a component's vertex
// container (a polygon or a line of 2-D or 3-D vertices), addressed by the
// entity that owns it, one container per entity. A variable container
// answers on both buses, so that readers of any container use the fixed one.
// A 2-D vertex lies in the component's local XY plane. A caller that finds no
// container keeps its own initial results.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>

#include <cstddef>

namespace VQ
{
    //! A container whose vertex count is fixed: vertices are read and replaced only.
    template<typename Vertex>
    class FixedVertices
    {
    public:
        virtual ~FixedVertices() = default;

        //! False, and the vertex untouched, when the index does not exist.
        virtual bool GetVertex(size_t index, Vertex& vertex) const = 0;
        //! True when the vertex was replaced.
        virtual bool UpdateVertex(size_t index, const Vertex& vertex) = 0;
        virtual size_t Size() const = 0;
    };

    //! A container that also grows and shrinks.
    template<typename Vertex>
    class VariableVertices : public FixedVertices<Vertex>
    {
    public:
        //! Appends the vertex as the last one.
        virtual void AddVertex(const Vertex& vertex) = 0;
        //! True when the vertex was inserted before that index.
        virtual bool InsertVertex(size_t index, const Vertex& vertex) = 0;
        //! True when the vertex at that index was removed.
        virtual bool RemoveVertex(size_t index) = 0;
    };

    class VertexRequests : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = EntityId;
    };

    template<typename Vertex>
    using FixedVerticesRequestBus = EBus<FixedVertices<Vertex>, VertexRequests>;
    template<typename Vertex>
    using VariableVerticesRequestBus = EBus<VariableVertices<Vertex>, VertexRequests>;
} // namespace VQ
