#pragma once
// Whole components as cut, copied and pasted between entities
// ("application/x-vantor-zeno-editorcomponentdata" mime data): an XML object stream
// of the component list, always accompanied by the component-types payload so a
// view can judge a paste without loading the components. A load creates new
// components, which the caller then owns; whatever the list still holds when it
// is destroyed goes with it, so a list that borrows components is emptied first.

#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <QString>

#include <span>

class QMimeData;

namespace VQ
{
    class Component;
    class ReflectContext;
} // namespace VQ

namespace VqToolsFramework
{
    class ComponentMimeData
    {
    public:
        VQ_RTTI(ComponentMimeData, "{55A643D6-DDE9-4D48-9B6B-B14C46B6C08B}");
        VQ_CLASS_ALLOCATOR(ComponentMimeData, VQ::SystemAllocator);

        using ComponentDataContainer = VQStd::vector<VQ::Component*>;

        //! Frees the components still listed. A list borrowed for writing, or taken over after reading, is emptied
        //! first; what is left was made by the loader for an object it then threw away (a payload with a second
        //! root replaces the first), and nobody else will ever free it.
        virtual ~ComponentMimeData();

        static void Reflect(VQ::ReflectContext* context);
        static QString GetMimeType();

        //! Mime data with both payloads; null without a serialize context or when the save fails.
        //! Null components are asserted and left out of the types payload.
        static VQStd::unique_ptr<QMimeData> Create(std::span<VQ::Component* const> components);

        //! Fills the list with new copies the caller owns; without a readable payload the list is untouched.
        static void GetComponentDataFromMimeData(const QMimeData* mimeData, ComponentDataContainer& components);

        //! The clipboard's mime data when it holds components, else null; the clipboard owns it.
        static const QMimeData* GetComponentMimeDataFromClipboard();
        static void PutComponentMimeDataOnClipboard(VQStd::unique_ptr<QMimeData> mimeData);

        ComponentDataContainer m_components;
    };
} // namespace VqToolsFramework
