#include <VqCore/Math/PolygonPrism.h>

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>

namespace VQ
{
    namespace
    {
        //! Runs a copy: a callback that rewires the prism's callbacks or destroys the prism
        //! would otherwise destroy the function it runs in.
        void Call(const PolygonPrism::VoidFunction function)
        {
            if (function)
            {
                function();
            }
        }

        //! Equal within the single-precision epsilon scaled by the larger magnitude, at least 1. Two NaNs count as
        //! equal: a NaN is never within any distance of itself, so a height callback that set the NaN again would
        //! be called back again without end.
        bool IsCloseHeight(float a, float b)
        {
            if (std::isnan(a) || std::isnan(b))
            {
                return std::isnan(a) && std::isnan(b);
            }
            // Scaled by an infinity, the distance would admit every height: an infinity equals only itself.
            if (std::isinf(a) || std::isinf(b))
            {
                return a == b;
            }
            const float scale = std::max({ 1.0f, std::fabs(a), std::fabs(b) });
            return std::fabs(a - b) <= scale * 1.1920929e-07f;
        }
    } // namespace

    void PolygonPrism::SetHeight(float height)
    {
        if (IsCloseHeight(height, m_height))
        {
            return;
        }
        m_height = height;
        Call(m_onChangeHeight);
    }

    void PolygonPrism::OnChangeHeight() { Call(m_onChangeHeight); }

    void PolygonPrism::SetNonUniformScale(const Vector3& scale)
    {
        m_nonUniformScale = scale;
        Call(m_onChangeNonUniformScale);
    }

    void PolygonPrism::OnChangeNonUniformScale() { Call(m_onChangeNonUniformScale); }

    void PolygonPrism::SetCallbacks(const IndexFunction& onAddVertex, const IndexFunction& onRemoveVertex, const IndexFunction& onUpdateVertex,
        const VoidFunction& onSetVertices, const VoidFunction& onClearVertices, const VoidFunction& onChangeHeight,
        const VoidFunction& onChangeNonUniformScale)
    {
        m_vertexContainer.SetCallbacks(onAddVertex, onRemoveVertex, onUpdateVertex, onSetVertices, onClearVertices);
        m_onChangeHeight = onChangeHeight;
        m_onChangeNonUniformScale = onChangeNonUniformScale;
    }

    void PolygonPrism::SetCallbacks(const VoidFunction& onChangeElement, const VoidFunction& onChangeContainer, const VoidFunction& onChangeHeight,
        const VoidFunction& onChangeNonUniformScale)
    {
        // Each wrapper keeps its own copy; an empty function makes its wrapper do nothing.
        const IndexFunction containerChanged = [onChangeContainer](std::size_t) { Call(onChangeContainer); };
        const IndexFunction elementChanged = [onChangeElement](std::size_t) { Call(onChangeElement); };
        SetCallbacks(containerChanged, containerChanged, elementChanged, onChangeContainer, onChangeContainer, onChangeHeight,
            onChangeNonUniformScale);
    }

    void PolygonPrism::Reflect(ReflectContext* context)
    {
        if (auto* serialize = context ? RttiCast<SerializeContext>(context) : nullptr)
        {
            serialize->Class<PolygonPrism>()
                ->Version(1)
                ->Field("Height", &PolygonPrism::m_height)
                ->Field("VertexContainer", &PolygonPrism::m_vertexContainer);
            if (EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Internal::MathEdit;
                edit->Class<PolygonPrism>("PolygonPrism", "Polygon prism shape")
                    ->ClassElement(E::EditorData, "")
                    ->Attribute(E::Visibility, Crc32(E::PropertyVisibility_ShowChildrenOnly))
                    ->DataElement(E::DefaultHandler, &PolygonPrism::m_height, "Height", "Shape Height")
                    ->Attribute(E::Suffix, " m")
                    ->Attribute(E::Step, 0.05f)
                    ->Attribute(E::Min, 0.0f)
                    ->Attribute(E::ChangeNotify, &PolygonPrism::OnChangeHeight)
                    ->DataElement(E::DefaultHandler, &PolygonPrism::m_vertexContainer, "Vertices",
                        "Data representing the polygon, in the entity's local coordinate space")
                    ->Attribute(E::ContainerCanBeModified, false)
                    ->Attribute(E::AutoExpand, true);
            }
        }
        if (auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr)
        {
            // The script refers to a prism its owner keeps.
            behavior->Class<PolygonPrism>()
                ->Attribute(Script::Attributes::Storage, Script::Attributes::StorageType::RuntimeOwn)
                ->Property("height", +[](PolygonPrism* prism) -> float& { return prism->m_height; }, nullptr)
                ->Property("vertexContainer", +[](PolygonPrism* prism) -> VertexContainer<Vector2>& { return prism->m_vertexContainer; }, nullptr);
        }
    }

    void PolygonPrismReflect(ReflectContext* context) { PolygonPrism::Reflect(context); }
} // namespace VQ
