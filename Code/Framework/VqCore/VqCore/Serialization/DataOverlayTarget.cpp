/*
 * Copies a reflected object into a tree of data element nodes while the serialize context walks
 * it: the begin callback appends a node below the one on top of a stack and pushes it, the end
 * callback pops it, so the stack mirrors the current path of the walk.
 */
#include <VqCore/Serialization/DataOverlayTarget.h>

#include <VqCore/Serialization/EnumerateInstanceCallContext.h>

namespace VQ
{
    void DataOverlayTarget::Parse(const void* classPtr, const Serialize::ClassData* classData)
    {
        // Without a class, a root or a context there is nothing to walk with, and the root keeps
        // what it had.
        if (!classData || !m_root || !m_serializeContext)
        {
            return;
        }
        NodeStack nodeStack;
        nodeStack.push_back(m_root);
        Serialize::EnumerateInstanceCallContext callContext(
            [&nodeStack](void* ptr, const Serialize::ClassData* elementClass, const Serialize::ClassElement* classElement)
            { return ElementBegin(&nodeStack, ptr, elementClass, classElement); },
            [&nodeStack]() { return ElementEnd(&nodeStack); }, m_serializeContext, SerializeContext::ENUM_ACCESS_FOR_READ, m_errorHandler);
        m_serializeContext->EnumerateInstanceConst(&callContext, classPtr, classData->m_typeId, classData, nullptr);
    }

    bool DataOverlayTarget::ElementBegin(
        NodeStack* nodeStack, const void* ptr, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
    {
        // Only the top node's sub-element vector grows, so the pointers to its ancestors stay valid.
        Serialize::DataElementNode* parent = nodeStack->back();
        parent->m_subElements.emplace_back();
        Serialize::DataElementNode& node = parent->m_subElements.back();
        node.m_classData = classData;
        Serialize::DataElement& element = node.m_element;
        element.m_id = classData->m_typeId;
        element.m_version = classData->m_version;
        // The walk is started without a class element, so the node of the object itself gets no
        // name here.
        if (classElement)
        {
            element.m_name = classElement->m_name;
            element.m_nameCrc = classElement->m_nameCrc;
        }
        element.m_stream = &element.m_byteStream;
        if (classData->m_serializer)
        {
            element.m_dataSize = classData->m_serializer->Save(ptr, element.m_byteStream, false);
            element.m_dataType = Serialize::DataElement::DT_BINARY;
            // Saving leaves the stream at its end, but a reader has to start at the first byte.
            element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
        }
        else
        {
            element.m_dataSize = 0;
        }
        // Pushed for leaf values too, as the end callback pops once for each element begun.
        nodeStack->push_back(&node);
        return true;
    }

    bool DataOverlayTarget::ElementEnd(NodeStack* nodeStack)
    {
        nodeStack->pop_back();
        return true;
    }
} // namespace VQ
