#pragma once
// The data of a polygon prism shape: a polygon in the local XY plane given by
// its vertices, extruded along local Z by a height and stretched by a
// non-uniform scale. It only holds the data and tells its owner about every
// change through callbacks, so the owner can recompute what it derives.

#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VertexContainer.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;

    class PolygonPrism
    {
    public:
        VQ_RTTI(PolygonPrism, "{F01C8BDD-6F24-4344-8945-521A8750B30B}")
        VQ_CLASS_ALLOCATOR(PolygonPrism, SystemAllocator)

        using IndexFunction = VQStd::function<void(std::size_t)>;
        using VoidFunction = VQStd::function<void()>;

        virtual ~PolygonPrism() = default;

        static void Reflect(ReflectContext* context);

        //! Stores a height that is not close to the current one and tells the owner.
        void SetHeight(float height);
        float GetHeight() const { return m_height; }
        //! Tells the owner after the editor wrote the height itself.
        void OnChangeHeight();
        //! Always stores and tells the owner, even for the current scale.
        void SetNonUniformScale(const Vector3& scale);
        void OnChangeNonUniformScale();
        Vector3 GetNonUniformScale() const { return m_nonUniformScale; }

        //! The five vertex callbacks in the container's order, then the prism's two.
        void SetCallbacks(const IndexFunction& onAddVertex, const IndexFunction& onRemoveVertex, const IndexFunction& onUpdateVertex,
            const VoidFunction& onSetVertices, const VoidFunction& onClearVertices, const VoidFunction& onChangeHeight,
            const VoidFunction& onChangeNonUniformScale);
        //! Element changes (vertex updates) and container changes (everything else the vertices do).
        void SetCallbacks(const VoidFunction& onChangeElement, const VoidFunction& onChangeContainer, const VoidFunction& onChangeHeight,
            const VoidFunction& onChangeNonUniformScale);

        VertexContainer<Vector2> m_vertexContainer;

    private:
        float m_height = 1.0f;
        VoidFunction m_onChangeHeight;
        VoidFunction m_onChangeNonUniformScale;
        Vector3 m_nonUniformScale = Vector3::CreateOne();
    };

    //! The component application's entry that reflects the prism.
    void PolygonPrismReflect(ReflectContext* context);
} // namespace VQ
