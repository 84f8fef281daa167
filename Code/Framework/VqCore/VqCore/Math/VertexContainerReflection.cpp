#include <VqCore/Math/VertexContainer.h>

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <limits>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;

        //! Scripts count vertices from 1; an index below 1 becomes one the container refuses.
        bool ReadScriptIndex(const ScriptDataContext& dc, std::size_t& nativeIndex)
        {
            double scriptIndex = 0.0;
            if (!dc.IsNumber(0) || !dc.ReadArg(0, scriptIndex))
            {
                return false;
            }
            nativeIndex = scriptIndex >= 1.0 ? static_cast<std::size_t>(scriptIndex) - 1 : std::numeric_limits<std::size_t>::max();
            return true;
        }

        template<class Vertex>
        bool ReadScriptVertex(const ScriptDataContext& dc, int argument, Vertex& vertex)
        {
            const Vertex* read = nullptr;
            if (!dc.ReadArg(argument, read) || !read)
            {
                return false;
            }
            vertex = *read;
            return true;
        }

        void ReportScriptArguments(ScriptDataContext& dc, const char* method, const char* expected)
        {
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true, "VertexContainer %s expects %s", method, expected);
            }
        }

        template<class Vertex>
        void ScriptIndexRead(VertexContainer<Vertex>* self, ScriptDataContext& dc)
        {
            std::size_t index = 0;
            if (!ReadScriptIndex(dc, index))
            {
                ReportScriptArguments(dc, "IndexRead", "a vertex index from 1");
                return;
            }
            dc.PushResult(self->IndexRead(index));
        }

        //! UpdateVertex and InsertVertex: a script index and a vertex.
        template<class Vertex>
        void ScriptEditAt(VertexContainer<Vertex>* self, ScriptDataContext& dc,
            bool (VertexContainer<Vertex>::*edit)(std::size_t, const Vertex&), const char* method)
        {
            std::size_t index = 0;
            Vertex vertex;
            if (dc.GetNumArguments() != 2 || !ReadScriptIndex(dc, index) || !ReadScriptVertex(dc, 1, vertex))
            {
                ReportScriptArguments(dc, method, "a vertex index from 1 and a vertex");
                return;
            }
            dc.PushResult((self->*edit)(index, vertex));
        }

        template<class Vertex>
        void ScriptUpdateVertex(VertexContainer<Vertex>* self, ScriptDataContext& dc)
        {
            ScriptEditAt(self, dc, &VertexContainer<Vertex>::UpdateVertex, "UpdateVertex");
        }

        template<class Vertex>
        void ScriptInsertVertex(VertexContainer<Vertex>* self, ScriptDataContext& dc)
        {
            ScriptEditAt(self, dc, &VertexContainer<Vertex>::InsertVertex, "InsertVertex");
        }

        template<class Vertex>
        void ScriptRemoveVertex(VertexContainer<Vertex>* self, ScriptDataContext& dc)
        {
            std::size_t index = 0;
            if (dc.GetNumArguments() != 1 || !ReadScriptIndex(dc, index))
            {
                ReportScriptArguments(dc, "RemoveVertex", "a vertex index from 1");
                return;
            }
            dc.PushResult(self->RemoveVertex(index));
        }

        template<class Vertex>
        void ReflectVertexContainer(ReflectContext* context)
        {
            using Container = VertexContainer<Vertex>;
            if (auto* serialize = RttiCast<SerializeContext>(context))
            {
                serialize->Class<Container>()->Field("Vertices", &Container::m_vertices);
                if (EditContext* edit = serialize->GetEditContext())
                {
                    namespace E = Internal::MathEdit;
                    edit->Class<Container>("Vertices", "Vertex data")
                        ->ClassElement(E::EditorData, "")
                        ->Attribute(E::Visibility, Crc32(E::PropertyVisibility_ShowChildrenOnly))
                        ->Attribute(E::AutoExpand, true)
                        ->Attribute(E::ContainerCanBeModified, false)
                        ->DataElement(E::DefaultHandler, &Container::m_vertices, "Vertices", "List of vertices.")
                        ->Attribute(E::Visibility, Crc32(E::PropertyVisibility_Hide))
                        ->Attribute(E::AddNotify, &Container::OnVertexAddedInEditor)
                        ->Attribute(E::RemoveNotify, &Container::OnVertexRemovedInEditor)
                        ->Attribute(E::ChangeNotify, &Container::OnVertexChangedInEditor)
                        ->Attribute(E::ChangeNotify, Crc32(E::RefreshEntireTree))
                        ->Attribute(E::AutoExpand, true);
                }
            }
            else if (auto* behavior = RttiCast<BehaviorContext>(context))
            {
                behavior->Class<Container>()
                    ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::List)
                    ->Attribute(Attr::Storage, Attr::StorageType::RuntimeOwn)
                    ->Method("IndexRead", &Container::IndexRead)
                    ->Attribute(Attr::Operator, Attr::OperatorType::IndexRead)
                    ->Attribute(Attr::MethodOverride, &ScriptIndexRead<Vertex>)
                    ->Method("Size", &Container::Size)
                    ->Method("AddVertex", &Container::AddVertex)
                    ->Method("UpdateVertex", &Container::UpdateVertex)
                    ->Attribute(Attr::MethodOverride, &ScriptUpdateVertex<Vertex>)
                    ->Method("InsertVertex", &Container::InsertVertex)
                    ->Attribute(Attr::MethodOverride, &ScriptInsertVertex<Vertex>)
                    ->Method("RemoveVertex", &Container::RemoveVertex)
                    ->Attribute(Attr::MethodOverride, &ScriptRemoveVertex<Vertex>)
                    ->Method("Clear", &Container::Clear)
                    ->Method("Empty", &Container::Empty);
            }
        }
    } // namespace

    void VertexContainerReflect(ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        ReflectVertexContainer<Vector2>(context);
        ReflectVertexContainer<Vector3>(context);
    }
} // namespace VQ
