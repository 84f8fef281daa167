#pragma once
// An ordered list of vertices that tells its owner, through callbacks, about
// every change. Instantiated for Vector2 and Vector3. An empty callback is
// skipped. Indices are native (from 0); an operation given an index that is
// not below the vertex count changes nothing, warns and returns false.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ
{
    class ReflectContext;
    class Vector2;
    class Vector3;

    template<class Vertex>
    class VertexContainer
    {
    public:
        using IndexFunction = VQStd::function<void(std::size_t)>;
        using VoidFunction = VQStd::function<void()>;

        VertexContainer();
        VertexContainer(IndexFunction addCallback, IndexFunction removeCallback, IndexFunction updateCallback, VoidFunction setCallback,
            VoidFunction clearCallback);

        //! Replaces the five callbacks, in the constructor's order.
        void SetCallbacks(IndexFunction addCallback, IndexFunction removeCallback, IndexFunction updateCallback, VoidFunction setCallback,
            VoidFunction clearCallback);

        //! The vertex at the index; an index outside the list is reported and yields a zero vertex.
        Vertex IndexRead(std::size_t index) const;
        std::size_t Size() const { return m_vertices.size(); }
        bool Empty() const { return m_vertices.empty(); }
        const VQStd::vector<Vertex>& GetVertices() const { return m_vertices; }

        //! Appends, then calls the added callback with the new last index.
        void AddVertex(const Vertex& vertex);
        //! Replaces the vertex, then calls the updated callback with the index.
        bool UpdateVertex(std::size_t index, const Vertex& vertex);
        //! Inserts before the vertex at the index, then calls the added callback with it.
        bool InsertVertex(std::size_t index, const Vertex& vertex);
        //! Removes the vertex (later ones move down), then calls the removed callback with the index.
        bool RemoveVertex(std::size_t index);
        //! Removes all vertices, then calls the cleared callback.
        void Clear();

        // Handlers the property editor calls after it changed m_vertices itself.
        //! After an append: the new vertex becomes zero (the only one) or a copy of the one before.
        void OnVertexAddedInEditor();
        void OnVertexRemovedInEditor(std::size_t index);
        void OnVertexChangedInEditor(std::size_t index);

        //! The serialized field; the serializer and the property editor write it directly.
        VQStd::vector<Vertex> m_vertices;

    private:
        IndexFunction m_addCallback;
        IndexFunction m_removeCallback;
        IndexFunction m_updateCallback;
        VoidFunction m_setCallback; //!< not called by the container's own operations
        VoidFunction m_clearCallback;
    };

    //! Registers VertexContainer<Vector2>, then VertexContainer<Vector3>, with the serialize and
    //! edit contexts (the one field "Vertices") and the behavior context, whose methods take
    //! vertex indices from 1. Other contexts are left alone.
    void VertexContainerReflect(ReflectContext* context);

    extern template class VertexContainer<Vector2>;
    extern template class VertexContainer<Vector3>;

    // Identity of the two instantiations: the template's id combined with the
    // vertex type's id, named "VertexContainer<" + vertex type + ">".
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VertexContainer<Vector2>>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VertexContainer<Vector2>>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VertexContainer<Vector2>>);
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VertexContainer<Vector3>>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VertexContainer<Vector3>>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VertexContainer<Vector3>>);
} // namespace VQ
