#include <VqCore/Math/VertexContainer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>

#include <utility>

namespace VQ
{
    namespace
    {
        // The callback is called through a copy: it may replace the container's callbacks, or
        // destroy the container, while it runs, and must still finish with its own captures.
        void Notify(VQStd::function<void(std::size_t)> callback, std::size_t index)
        {
            if (callback)
            {
                callback(index);
            }
        }

        void Notify(VQStd::function<void()> callback)
        {
            if (callback)
            {
                callback();
            }
        }

        bool CheckIndex(std::size_t index, std::size_t size, const char* operation)
        {
            VQ_Warning("VertexContainer", index < size, "Invalid vertex index in %s", operation);
            return index < size;
        }
    } // namespace

    template<class Vertex>
    VertexContainer<Vertex>::VertexContainer() = default;

    template<class Vertex>
    VertexContainer<Vertex>::VertexContainer(IndexFunction addCallback, IndexFunction removeCallback, IndexFunction updateCallback,
        VoidFunction setCallback, VoidFunction clearCallback)
    {
        SetCallbacks(std::move(addCallback), std::move(removeCallback), std::move(updateCallback), std::move(setCallback),
            std::move(clearCallback));
    }

    template<class Vertex>
    void VertexContainer<Vertex>::SetCallbacks(IndexFunction addCallback, IndexFunction removeCallback, IndexFunction updateCallback,
        VoidFunction setCallback, VoidFunction clearCallback)
    {
        m_addCallback = std::move(addCallback);
        m_removeCallback = std::move(removeCallback);
        m_updateCallback = std::move(updateCallback);
        m_setCallback = std::move(setCallback);
        m_clearCallback = std::move(clearCallback);
    }

    template<class Vertex>
    Vertex VertexContainer<Vertex>::IndexRead(std::size_t index) const
    {
        VQ_Assert(index < m_vertices.size(), "Vertex index %zu out of range (size %zu)", index, m_vertices.size());
        return index < m_vertices.size() ? m_vertices[index] : Vertex::CreateZero();
    }

    template<class Vertex>
    void VertexContainer<Vertex>::AddVertex(const Vertex& vertex)
    {
        m_vertices.push_back(vertex);
        Notify(m_addCallback, m_vertices.size() - 1);
    }

    template<class Vertex>
    bool VertexContainer<Vertex>::UpdateVertex(std::size_t index, const Vertex& vertex)
    {
        if (!CheckIndex(index, m_vertices.size(), "UpdateVertex"))
        {
            return false;
        }
        m_vertices[index] = vertex;
        Notify(m_updateCallback, index);
        return true;
    }

    template<class Vertex>
    bool VertexContainer<Vertex>::InsertVertex(std::size_t index, const Vertex& vertex)
    {
        if (!CheckIndex(index, m_vertices.size(), "InsertVertex"))
        {
            return false;
        }
        m_vertices.insert(m_vertices.begin() + static_cast<std::ptrdiff_t>(index), vertex);
        Notify(m_addCallback, index);
        return true;
    }

    template<class Vertex>
    bool VertexContainer<Vertex>::RemoveVertex(std::size_t index)
    {
        if (!CheckIndex(index, m_vertices.size(), "RemoveVertex"))
        {
            return false;
        }
        m_vertices.erase(m_vertices.begin() + static_cast<std::ptrdiff_t>(index));
        Notify(m_removeCallback, index);
        return true;
    }

    template<class Vertex>
    void VertexContainer<Vertex>::Clear()
    {
        m_vertices.clear();
        Notify(m_clearCallback);
    }

    template<class Vertex>
    void VertexContainer<Vertex>::OnVertexAddedInEditor()
    {
        const std::size_t size = m_vertices.size();
        if (size == 0)
        {
            return; // nothing was appended
        }
        m_vertices.back() = size == 1 ? Vertex::CreateZero() : m_vertices[size - 2];
        Notify(m_addCallback, size - 1);
    }

    template<class Vertex>
    void VertexContainer<Vertex>::OnVertexRemovedInEditor(std::size_t index)
    {
        Notify(m_removeCallback, index);
    }

    template<class Vertex>
    void VertexContainer<Vertex>::OnVertexChangedInEditor(std::size_t index)
    {
        Notify(m_updateCallback, index);
    }

    template class VertexContainer<Vector2>;
    template class VertexContainer<Vector3>;

    namespace
    {
        Uuid VertexContainerTemplateId()
        {
            static const Uuid s_id = Uuid::CreateString("{39A06CC2-D2C4-4803-A2D1-0E674A61EF4E}");
            return s_id;
        }
    } // namespace

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VertexContainer<Vector2>>)
    {
        return VertexContainerTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VertexContainer<Vector2>>)
    {
        return Internal::TemplateInstanceTypeId(VertexContainerTemplateId(), { VqTypeInfo<Vector2>::Uuid() });
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VertexContainer<Vector2>>)
    {
        return Internal::TemplateInstanceTypeName("VertexContainer<", { VqTypeInfo<Vector2>::Name() });
    }

    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VertexContainer<Vector3>>)
    {
        return VertexContainerTemplateId();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VertexContainer<Vector3>>)
    {
        return Internal::TemplateInstanceTypeId(VertexContainerTemplateId(), { VqTypeInfo<Vector3>::Uuid() });
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VertexContainer<Vector3>>)
    {
        return Internal::TemplateInstanceTypeName("VertexContainer<", { VqTypeInfo<Vector3>::Name() });
    }
} // namespace VQ
