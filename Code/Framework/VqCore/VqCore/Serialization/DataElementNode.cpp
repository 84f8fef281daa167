/*
 * Keeps a stored object as a tree of nodes and moves values between that tree and live objects. A
 * node holds an element header with its payload buffer, a pointer to its class data and its
 * children by value, so adding or removing a child can move its siblings and void pointers to
 * them. To read, GetDataImpl hands the payload to the class's serializer or lets GetDataHierarchy
 * walk the children, with a stack that tells each child which object and node it belongs to. To
 * write, SetDataImpl saves through the serializer or lets SetDataHierarchy rebuild the children
 * from the context's enumeration of the object.
 */
#include <VqCore/Serialization/DataElementNode.h>

#include <VqCore/Component/ComponentApplicationBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>

#include <cstdio>
#include <cstring>

namespace VQ::Serialize
{
    namespace
    {
        const char* OrText(const char* text, const char* fallback)
        {
            return text ? text : fallback;
        }

        bool CheckName(const char* name, const char* message)
        {
            // The result only matters to the assert: the callers here ignore it and go on, and a
            // null or empty name then has hash 0.
            const bool valid = name && *name;
            VQ_Assert(valid, "%s", message);
            return valid;
        }

        constexpr const char* kEmptyNameMessage = "Empty name is an INVALID element name!";
        constexpr const char* kUnregisteredMessage = "You are adding element to an unregistered class!";
    } // namespace

    // DataElement

    DataElement::DataElement()
        : m_byteStream(&m_buffer)
    {
    }

    // The stream is bound to this element's own buffer before anything is copied. A memberwise
    // copy would leave it reading the other element's buffer, which may be destroyed first.
    DataElement::DataElement(const DataElement& other)
        : m_byteStream(&m_buffer)
    {
        CopyFrom(other);
    }

    DataElement::DataElement(DataElement&& other) noexcept
        : m_byteStream(&m_buffer)
    {
        MoveFrom(other);
    }

    DataElement& DataElement::operator=(const DataElement& other)
    {
        if (this != &other)
        {
            CopyFrom(other);
        }
        return *this;
    }

    DataElement& DataElement::operator=(DataElement&& other) noexcept
    {
        // Without this test, moving an element onto itself would end with its buffer cleared and
        // its name gone.
        if (this != &other)
        {
            MoveFrom(other);
        }
        return *this;
    }

    void DataElement::CopyHeaderAndStream(const DataElement& other)
    {
        m_name = other.m_name;
        m_nameCrc = other.m_nameCrc;
        m_dataType = other.m_dataType;
        m_id = other.m_id;
        m_version = other.m_version;
        m_dataSize = other.m_dataSize;
        m_byteStream.Seek(static_cast<IO::OffsetType>(other.m_byteStream.GetCurPos()), IO::GenericStream::SeekMode::Begin);
        // An element that reads its own stream gives a copy that reads the copy's own stream. Any
        // other stream is shared as it is, so it must outlive both elements.
        if (other.m_stream == &other.m_byteStream)
        {
            VQ_Assert(other.m_dataSize == other.m_buffer.size(), "Temp buffer must contain only the data for current element!");
            m_stream = &m_byteStream;
        }
        else
        {
            m_stream = other.m_stream;
        }
    }

    void DataElement::CopyFrom(const DataElement& other)
    {
        CopyHeaderAndStream(other);
        m_buffer = other.m_buffer;
    }

    void DataElement::MoveFrom(DataElement& other)
    {
        const bool readsOwnStream = other.m_stream == &other.m_byteStream;
        // Must run before the buffer is moved away: its check compares the other element's buffer
        // size with its data size.
        CopyHeaderAndStream(other);
        m_buffer = std::move(other.m_buffer);

        other.m_buffer.clear();
        other.m_name = nullptr;
        other.m_nameCrc = 0;
        other.m_dataSize = 0;
        other.m_id = Uuid();
        other.m_version = 0;
        other.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
        // The emptied element can be used again if it read its own stream; one that read a foreign
        // stream lets go of it and has none.
        other.m_stream = readsOwnStream ? &other.m_byteStream : nullptr;
    }

    // DataElementNode: structure

    void DataElementNode::SetName(const char* name)
    {
        m_element.m_name = name;
        // Name and hash must change together, because look-ups compare the hash alone. The text
        // itself is not copied and has to outlive the node.
        m_element.m_nameCrc = NameCrc(name);
    }

    int DataElementNode::FindElement(u32 nameCrc) const
    {
        // The first child with the hash wins, which matters below a container, where several
        // children may share a name.
        for (std::size_t index = 0; index < m_subElements.size(); ++index)
        {
            if (m_subElements[index].m_element.m_nameCrc == nameCrc)
            {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

    DataElementNode* DataElementNode::FindSubElement(u32 nameCrc)
    {
        const int index = FindElement(nameCrc);
        // The pointer leads into the child vector, so it is good only until a child is added to or
        // removed from this node.
        return index >= 0 ? &m_subElements[static_cast<std::size_t>(index)] : nullptr;
    }

    void DataElementNode::ClearSubElements()
    {
        // Goes from the back so that nothing has to shift: three children are removed at indexes
        // 2, 1, 0. RemoveElement calls this for the child in turn, so the whole subtree is taken
        // down.
        while (!m_subElements.empty())
        {
            RemoveElement(static_cast<int>(m_subElements.size()) - 1);
        }
    }

    void DataElementNode::ClearContents()
    {
        // Children and payload go, while name, hash, type id, version and class data stay. The
        // element also returns to its own stream, so a node that read a foreign one can be written
        // to afterwards.
        ClearSubElements();
        m_element.m_dataSize = 0;
        m_element.m_buffer.clear();
        m_element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
        m_element.m_stream = &m_element.m_byteStream;
    }

    void DataElementNode::RemoveElement(int index)
    {
        // The sign is tested before the cast, which would turn -1 into a huge index. So
        // FindElement's "not found" answer is refused here, as is an index equal to the number of
        // children.
        if (index < 0 || static_cast<std::size_t>(index) >= m_subElements.size())
        {
            VQ_Assert(false, "Invalid index passed to RemoveElement");
            return;
        }
        m_subElements[static_cast<std::size_t>(index)].ClearSubElements();
        m_subElements.erase(m_subElements.begin() + index);
    }

    bool DataElementNode::RemoveElementByName(u32 nameCrc)
    {
        const int index = FindElement(nameCrc);
        if (index < 0)
        {
            return false;
        }
        // Only the first child of that name is removed; a caller that wants all of them gone
        // repeats the call until it returns false.
        RemoveElement(index);
        return true;
    }

    void DataElementNode::AppendNode(const char* name, u32 nameCrc, const ClassData* classData, const Uuid& typeId)
    {
        // Growing the vector may move the children already there, so references to siblings taken
        // before this call must not be used after it.
        DataElementNode& node = m_subElements.emplace_back();
        node.m_element.m_name = name;
        node.m_element.m_nameCrc = nameCrc;
        node.m_element.m_id = typeId;
        // The node starts at the class's current version, as the data written to it later will be
        // in the current form. Without class data the version is 0.
        node.m_element.m_version = classData ? classData->m_version : 0;
        node.m_element.m_stream = &node.m_element.m_byteStream;
        node.m_classData = classData;
    }

    int DataElementNode::AddElement(const DataElementNode& node)
    {
        // The tree gets its own copy, so later changes to the argument do not reach it. Neither
        // the name nor a duplicate is checked on this path.
        m_subElements.push_back(node);
        return static_cast<int>(m_subElements.size()) - 1;
    }

    int DataElementNode::AddElement(SerializeContext& context, const char* name, const Uuid& typeId)
    {
        const ClassData* classData = context.FindClassData(typeId);
        if (!classData)
        {
            VQ_Assert(false, "%s", kUnregisteredMessage);
            return -1;
        }
        return AddElement(context, name, *classData);
    }

    int DataElementNode::AddElement(SerializeContext&, const char* name, const ClassData& classData)
    {
        CheckName(name, kEmptyNameMessage);
        const u32 nameCrc = NameCrc(name);
        // A node without class data counts as a class with fields, not as a container. So a second
        // "Scale" below such a node is refused with -1, while a container may take any number of
        // children named "element".
        if (!(m_classData && m_classData->m_container) && FindElement(nameCrc) >= 0)
        {
            // Elements of a container may share a name; fields may not.
            VQ_Error("Serialize", false, "During reflection of class '%s' - member %s is declared more than once.",
                OrText(classData.m_name, "<unknown class>"), OrText(name, ""));
            return -1;
        }
        AppendNode(name, nameCrc, &classData, classData.m_typeId);
        return static_cast<int>(m_subElements.size()) - 1;
    }

    int DataElementNode::AddElement(SerializeContext&, std::string_view name, GenericClassInfo* genericClassInfo)
    {
        if (!genericClassInfo)
        {
            VQ_Assert(false, "Supplied GenericClassInfo is nullptr. ClassData cannot be retrieved.");
            return -1;
        }
        // The text must outlive the node, as every element name does.
        const char* text = name.empty() ? nullptr : name.data();
        CheckName(text, kEmptyNameMessage);
        const ClassData* classData = genericClassInfo->GetClassData();
        // The hash covers the view's length, so NameCrc, which measures up to the terminating
        // null, is not used. If the info has no class data, the node gets a default type id and
        // version 0 and is added all the same.
        AppendNode(text, text ? static_cast<u32>(Crc32(text, name.size(), true)) : 0, classData, classData ? classData->m_typeId : Uuid());
        return static_cast<int>(m_subElements.size()) - 1;
    }

    int DataElementNode::AddElementOfType(SerializeContext& context, const char* name, const Uuid& typeId)
    {
        CheckName(name, "Empty name in an INVALID element name!");
        const ClassData* classData = context.FindClassData(typeId);
        if (!classData)
        {
            VQ_Assert(false, "%s", kUnregisteredMessage);
            return -1;
        }
        // The node keeps the id the caller asked for, where the overload that takes a ClassData
        // uses the record's own id. The two can differ when the context answers an id with a
        // record registered under another one.
        AppendNode(name, NameCrc(name), classData, typeId);
        return static_cast<int>(m_subElements.size()) - 1;
    }

    int DataElementNode::ReplaceElement(SerializeContext& context, int index, const char* name, const Uuid& typeId)
    {
        VQ_Assert(index >= 0 && static_cast<std::size_t>(index) < m_subElements.size(), "Invalid index passed to ReplaceElement");
        if (index < 0 || static_cast<std::size_t>(index) >= m_subElements.size())
        {
            return -1;
        }
        // The child is changed in place, so its index and its siblings stay as they are; only its
        // name, type and contents are replaced.
        return m_subElements[static_cast<std::size_t>(index)].Convert(context, name, typeId) ? index : -1;
    }

    bool DataElementNode::Convert(SerializeContext& context, const Uuid& typeId)
    {
        // The old contents go before the look-up. If the type turns out to be unregistered, the
        // node is already empty, carries the new id and has null class data.
        ClearContents();
        m_element.m_id = typeId;
        m_classData = context.FindClassData(typeId);
        if (!m_classData)
        {
            VQ_Assert(false, "%s", kUnregisteredMessage);
            return false;
        }
        m_element.m_version = m_classData->m_version;
        return true;
    }

    bool DataElementNode::Convert(SerializeContext& context, const char* name, const Uuid& typeId)
    {
        CheckName(name, kEmptyNameMessage);
        const u32 nameCrc = NameCrc(name);
        if (FindElement(nameCrc) >= 0)
        {
            VQ_Error("Serialize", false, "During reflection of class '%s' - member %s is declared more than once.",
                OrText(m_classData ? m_classData->m_name : nullptr, "<unknown class>"), OrText(name, ""));
            return false;
        }
        // The name changes only after the check has passed, so a refused name leaves the node
        // untouched.
        m_element.m_name = name;
        m_element.m_nameCrc = nameCrc;
        return Convert(context, typeId);
    }

    bool DataElementNode::GetClassElement(ClassElement& classElement, const DataElementNode& parent, ErrorHandler* errorHandler) const
    {
        // Without the parent's class there is no list of fields and no container to ask, so
        // nothing can match. Whenever the answer is false, classElement keeps what the caller put
        // in it.
        const ClassData* parentClass = parent.m_classData;
        if (!parentClass)
        {
            return false;
        }
        if (parentClass->m_container)
        {
            // Filled aside, so that the caller's element is written only when the type check below
            // has passed as well.
            ClassElement found;
            if (!parentClass->m_container->GetElementFromDataElement(m_element, found))
            {
                VQ_Assert(false, "'%s'(0x%x) is not a valid element name for container type %s", OrText(m_element.m_name, "NULL"),
                    m_element.m_nameCrc, OrText(parentClass->m_name, ""));
                return false;
            }
            char message[256];
            if (found.m_flags & ClassElement::FLG_POINTER)
            {
                // A container of pointers also takes derived types: with pointers to Base, a
                // stored Derived passes when its run-time type helper says it is a Base. If either
                // side lacks a helper, only the exact type passes.
                if (m_element.m_id != found.m_typeId &&
                    !(m_classData && m_classData->m_azRtti && found.m_azRtti && m_classData->m_azRtti->IsTypeOf(found.m_azRtti->GetTypeId())))
                {
                    if (errorHandler)
                    {
                        std::snprintf(message, sizeof(message), "Element of type %s cannot be added to container of pointers to type %s!",
                            m_element.m_id.ToFixedString().c_str(), found.m_typeId.ToFixedString().c_str());
                        errorHandler->ReportError(message);
                    }
                    return false;
                }
            }
            else if (m_element.m_id != found.m_typeId)
            {
                // An element held by value has room for its declared type alone, so a derived type
                // is refused here even with run-time type information.
                if (errorHandler)
                {
                    std::snprintf(message, sizeof(message), "Element of type %s cannot be added to container of type %s!",
                        m_element.m_id.ToFixedString().c_str(), found.m_typeId.ToFixedString().c_str());
                    errorHandler->ReportError(message);
                }
                return false;
            }
            classElement = found;
            return true;
        }
        for (const ClassElement& candidate : parentClass->m_elements)
        {
            if (candidate.m_nameCrc != m_element.m_nameCrc)
            {
                continue;
            }
            bool qualifies = candidate.m_typeId == m_element.m_id;
            if (!qualifies && (candidate.m_flags & ClassElement::FLG_POINTER))
            {
                // The same rule as for containers: a pointer field may hold a derived class, a
                // field held by value needs the exact type id.
                qualifies = m_classData && m_classData->m_azRtti && candidate.m_azRtti &&
                    m_classData->m_azRtti->IsTypeOf(candidate.m_azRtti->GetTypeId());
            }
            if (qualifies)
            {
                classElement = candidate;
            }
            // The first field with the name decides. If its type does not fit, no later field is
            // tried.
            return qualifies;
        }
        return false;
    }

    // DataElementNode: values

    bool DataElementNode::ConvertTextToBinary()
    {
        IO::ByteContainerStream& stream = m_element.m_byteStream;
        // Both callers have made sure that the class data and its serializer exist. The string
        // adds the terminating null that TextToData needs and the payload does not have.
        VQStd::string text(m_element.m_dataSize, '\0');
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        stream.Read(m_element.m_dataSize, text.data());
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        IO::ByteContainerStream::Container converted;
        // The conversion goes to a separate buffer, so the text is still whole if the serializer
        // refuses it. Writing nothing counts as a refusal, unless the text was empty.
        IO::ByteContainerStream convertedStream(&converted);
        if (m_classData->m_serializer->TextToData(text.c_str(), m_element.m_version, convertedStream, false) == 0 && !text.empty())
        {
            // A refused text stays the payload: had it become an empty binary one, the next read would
            // take it for an element without payload and answer success with the value untouched.
            return false;
        }
        // Emptied first because binary data is often shorter than its text: five characters that
        // become four bytes would otherwise leave one old character at the end, and buffer size
        // and data size would differ.
        m_element.m_buffer.clear();
        m_element.m_dataSize = static_cast<std::size_t>(stream.Write(static_cast<IO::SizeType>(converted.size()), converted.data()));
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        // Marks the payload as converted, so a second read loads it directly instead of parsing
        // bytes as text.
        m_element.m_dataType = DataElement::DT_BINARY;
        return true;
    }

    namespace
    {
        bool ReportTypeMismatch(ErrorHandler* errorHandler, const Uuid& typeId, const DataElement& element)
        {
            if (errorHandler)
            {
                char message[256];
                std::snprintf(message, sizeof(message), "Specified class type {%s} does not match current element %s with type {%s}.",
                    typeId.ToFixedString(false).c_str(), OrText(element.m_name, ""), element.m_id.ToFixedString(false).c_str());
                errorHandler->ReportError(message);
            }
            // False on both paths, so that a caller can report and leave in one statement. Without
            // a handler the mismatch is not reported here.
            return false;
        }
    } // namespace

    namespace
    {
        //! The stored pointee replaces the one the pointer slot holds, which the pointer owns. The node carries only
        //! the stored class's data, which destroys the held object when that is exactly its class. One of another class
        //! (a sibling derived class held through the base) is destroyed with its own class's data from the
        //! application's serialize context, as the node takes no context of its own; without one that knows the
        //! class it cannot be destroyed soundly and is left.
        void DestroyHeldPointee(void* held, const ClassElement& classElement, const ClassData* storedClass, const Uuid& storedType)
        {
            if (!held)
            {
                return;
            }
            const ClassData* heldClass = nullptr;
            void* exact = nullptr;
            if (classElement.m_azRtti)
            {
                // The object's actual type, which may be a class derived from the one the slot
                // declares.
                const Uuid heldType = classElement.m_azRtti->GetInstanceTypeId(held);
                if (heldType == storedType)
                {
                    heldClass = storedClass;
                }
                else
                {
                    SerializeContext* application = nullptr;
                    ComponentApplicationBus::BroadcastResult(application, &ComponentApplicationRequests::GetSerializeContext);
                    heldClass = application ? application->FindClassData(heldType) : nullptr;
                }
                // The slot holds the address of the base part, which under multiple inheritance
                // need not be where the object begins. The factory has to get the address of the
                // whole object, so the pointer is cast to its actual type first.
                exact = heldClass ? classElement.m_azRtti->Cast(held, heldType) : nullptr;
            }
            else if (classElement.m_typeId == storedType)
            {
                // Without run-time type information the declared type is all that is known of the
                // held object, so it is destroyed only when the stored class is that very type.
                heldClass = storedClass;
                exact = held;
            }
            if (exact && heldClass && heldClass->m_factory)
            {
                heldClass->m_factory->Destroy(exact);
            }
        }
    } // namespace

    bool DataElementNode::GetDataImpl(void* value, const Uuid& typeId, ErrorHandler* errorHandler)
    {
        if (m_element.m_id != typeId)
        {
            return ReportTypeMismatch(errorHandler, typeId, m_element);
        }
        if (m_classData && m_classData->m_serializer)
        {
            // An element without payload is a success that leaves the caller's value as it was, so
            // the caller should initialize the value beforehand.
            if (m_element.m_dataSize == 0)
            {
                return true;
            }
            // The conversion changes the node itself: after the first successful read its payload
            // is binary.
            if (m_element.m_dataType == DataElement::DT_TEXT && !ConvertTextToBinary())
            {
                return false;
            }
            IO::ByteContainerStream& stream = m_element.m_byteStream;
            stream.Seek(0, IO::GenericStream::SeekMode::Begin);
            const bool loaded = m_classData->m_serializer->Load(
                value, stream, m_element.m_version, m_element.m_dataType == DataElement::DT_BINARY_BE);
            // Rewound after a failed load too, so that the value can be read again and SetDataImpl
            // finds the stream at its beginning.
            stream.Seek(0, IO::GenericStream::SeekMode::Begin);
            return loaded;
        }
        return GetDataHierarchy(value, typeId, errorHandler);
    }

    bool DataElementNode::SetDataImpl(SerializeContext& context, const void* value, const Uuid& typeId, ErrorHandler* errorHandler)
    {
        if (m_element.m_id != typeId)
        {
            return ReportTypeMismatch(errorHandler, typeId, m_element);
        }
        const ClassData* classData = m_classData;
        // The serializer is bypassed when the class's own m_doSave function declines this
        // instance; the object is then stored through its reflected children instead.
        if (!classData || !classData->m_serializer || (classData->m_doSave && !classData->m_doSave(value)))
        {
            // Empties the node and takes the class data from the given context, which may know the
            // class even when the node had none.
            Convert(context, typeId);
            return SetDataHierarchy(context, value, typeId, errorHandler, m_classData);
        }
        IO::ByteContainerStream& stream = m_element.m_byteStream;
        VQ_Assert(stream.GetCurPos() == 0, "We have to be in the beginning of the stream, as it should be for current element only!");
        m_element.m_dataSize = classData->m_serializer->Save(value, stream, false);
        // Cuts off what a longer earlier payload leaves behind the new one: four bytes saved over
        // eight must leave a buffer of four, or the size check made when the element is copied
        // would fail.
        stream.Truncate();
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        m_element.m_stream = &stream;
        m_element.m_dataType = DataElement::DT_BINARY;
        return true;
    }

    bool DataElementNode::GetDataHierarchy(void* instance, const Uuid& typeId, ErrorHandler* errorHandler)
    {
        VQ_Assert(typeId == m_element.m_id, "GetDataHierarchy called with mismatched class type {%s} for element %s",
            typeId.ToFixedString(false).c_str(), OrText(m_element.m_name, ""));
        if (typeId != m_element.m_id)
        {
            // The walk places the stored fields at the stored class's offsets: into an object of
            // another type they would land past its end.
            return false;
        }
        NodeStack nodeStack;
        // The root entry: the object to fill, the node it is read from, and the count of container
        // elements handled so far, which starts at 0.
        nodeStack.push_back({ instance, this, 0 });
        for (DataElementNode& subElement : m_subElements)
        {
            // The first failing child ends the load. Fields loaded before it keep their new
            // values, so after a false answer the instance may be partly filled.
            if (!subElement.GetDataHierarchyEnumerate(errorHandler, nodeStack))
            {
                return false;
            }
        }
        return true;
    }

    bool DataElementNode::GetDataHierarchyEnumerate(ErrorHandler* errorHandler, NodeStack& nodeStack)
    {
        if (nodeStack.empty())
        {
            return true;
        }
        DataElementInstanceData& parent = nodeStack.back();
        if (!parent.m_dataElement)
        {
            VQ_Assert(false, "parentDataElement is null, cannot enumerate data from data element (%s:%s)", OrText(m_element.m_name, ""),
                m_element.m_id.ToFixedString().c_str());
            return false;
        }
        const DataElement& parentElement = parent.m_dataElement->m_element;
        const ClassData* parentClass = parent.m_dataElement->m_classData;
        const char* parentClassName = OrText(parentClass ? parentClass->m_name : nullptr, "");
        // A child whose class is unknown fails the load, unlike one that merely has no place in
        // its parent, which is skipped further down with a warning.
        if (!m_classData)
        {
            VQ_Error("Serialize", false,
                "Cannot enumerate data from data element (%s:%s) from parent data element (%s:%s) with class name \"%s\" because the ClassData does not exist. This can indicate that the class is not reflected at the point of this call. If this is class is reflected as part of a gem check if that gem is loaded",
                OrText(m_element.m_name, ""), m_element.m_id.ToFixedString().c_str(), OrText(parentElement.m_name, ""),
                parentElement.m_id.ToFixedString().c_str(), parentClassName);
            return false;
        }

        ClassElement classElement;
        if (!GetClassElement(classElement, *parent.m_dataElement, errorHandler))
        {
            VQ_Warning("Serialize", false,
                "Unable to find class element for data element(%s:%s) with class name \"%s\" that is a child of parent data element(%s:%s) with class name \"%s\"",
                OrText(m_element.m_name, ""), m_element.m_id.ToFixedString().c_str(), OrText(m_classData->m_name, ""),
                OrText(parentElement.m_name, ""), parentElement.m_id.ToFixedString().c_str(), parentClassName);
            return true; // the stored element is skipped; the load goes on
        }

        IDataContainer* container = parentClass ? parentClass->m_container : nullptr;
        void* slot = nullptr;
        bool slotHeldBefore = !container; // a field, or an element that was there before the load; not a reserved one
        if (container)
        {
            // Elements already in an indexable container are loaded over before new ones are
            // reserved. With two elements present and three stored, counters 0 and 1 reuse the
            // existing places and counter 2 reserves one. A container without access by index
            // reserves a place for every stored element.
            if (container->CanAccessElementsByIndex() &&
                container->Size(parent.m_ptr) > static_cast<std::size_t>(parent.m_containerElementCounter))
            {
                slot = container->GetElementByIndex(parent.m_ptr, &classElement, static_cast<std::size_t>(parent.m_containerElementCounter));
                slotHeldBefore = true;
            }
            else
            {
                slot = container->ReserveElement(parent.m_ptr, &classElement);
            }
            if (!slot)
            {
                // The elements that fit are loaded, but the load fails: a container cut short is no success.
                char message[256];
                std::snprintf(message, sizeof(message),
                    "Failed to reserve element in container. The container may be full. Element %u will not be added to container.",
                    static_cast<unsigned int>(parent.m_containerElementCounter));
                if (errorHandler)
                {
                    errorHandler->ReportError(message);
                }
                else
                {
                    VQ_Error("Serialize", false, "%s", message);
                }
                ++parent.m_containerElementCounter;
                return false;
            }
            ++parent.m_containerElementCounter;
        }
        else
        {
            // For a field the place is the parent object plus the reflected offset, which is why
            // the parent's node type and the object must agree.
            slot = static_cast<char*>(parent.m_ptr) + classElement.m_offset;
        }

        void* object = slot;
        if ((classElement.m_flags & ClassElement::FLG_POINTER) && m_classData->m_factory && !Serialize::CreatesOwnedInstances(m_classData))
        {
            // The pointee would be the holder's to own and the stored data would fill it, but this factory gives out
            // an object that lives elsewhere (the application's start-up settings): the member keeps what it holds.
            char message[512];
            std::snprintf(message, sizeof(message),
                "Class %s(%s) is not created as the object pointed to by '%s': its factory gives out an object that lives elsewhere.",
                OrText(m_classData->m_name, ""), m_element.m_id.ToFixedString().c_str(), OrText(classElement.m_name, ""));
            if (errorHandler)
            {
                errorHandler->ReportError(message);
            }
            else
            {
                VQ_Error("Serialize", false, "%s", message);
            }
            // A place reserved by this call is given back and no longer counted, so the container
            // does not keep an element that was never filled. An element or field that was there
            // before stays as it is.
            if (container && !slotHeldBefore)
            {
                container->FreeReservedElement(parent.m_ptr, slot, nullptr);
                --parent.m_containerElementCounter;
            }
            return false;
        }
        if (classElement.m_flags & ClassElement::FLG_POINTER)
        {
            VQ_Assert(m_classData->m_factory,
                "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                OrText(m_classData->m_name, ""), OrText(classElement.m_name, ""));
            // Only a slot that existed before the load holds a pointer worth reading. A freshly
            // reserved one has no pointee yet, and its content must not be taken for one.
            if (slotHeldBefore)
            {
                DestroyHeldPointee(*static_cast<void**>(slot), classElement, m_classData, m_element.m_id);
            }
            object = m_classData->m_factory ? m_classData->m_factory->Create(m_classData->m_name) : nullptr;
            void* stored = nullptr;
            // Two pointers are kept apart: the slot gets the object as the declared type, while
            // the data is loaded through the object as its stored class. For a Derived stored in a
            // Base pointer the two addresses may differ.
            if (object && m_element.m_id == classElement.m_typeId)
            {
                stored = object;
            }
            else if (object && m_classData->m_azRtti && classElement.m_azRtti)
            {
                // Needs type helpers on both sides; without them only a stored type equal to the
                // declared one can be placed in the slot.
                stored = m_classData->m_azRtti->Cast(object, classElement.m_azRtti->GetTypeId());
            }
            if (!stored)
            {
                if (container)
                {
                    VQ_Assert(false, "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                        OrText(m_element.m_name, "NULL"), m_element.m_nameCrc, OrText(m_classData->m_name, ""));
                }
                else
                {
                    VQ_Assert(false, "Can't cast %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                        OrText(m_element.m_name, "NULL"), m_element.m_nameCrc, OrText(m_classData->m_name, ""));
                }
            }
            *static_cast<void**>(slot) = stored;
        }

        bool result = true;
        // Runs before the children are loaded. An element without payload skips this step and
        // keeps the value its object has.
        if (m_classData->m_serializer && m_element.m_dataSize > 0 && object)
        {
            m_element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            // Binary payloads skip the conversion. If a text is refused, the serializer is not
            // called at all and the element counts as not loaded.
            const bool converted = m_element.m_dataType != DataElement::DT_TEXT || ConvertTextToBinary();
            const bool loaded = converted && m_classData->m_serializer->Load(
                object, m_element.m_byteStream, m_element.m_version, m_element.m_dataType == DataElement::DT_BINARY_BE);
            m_element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            if (!loaded)
            {
                char message[256];
                std::snprintf(message, sizeof(message), "Failed to load rawElement \"%s\" for class \"%s\" with parent element \"%s\".",
                    OrText(m_element.m_name, "<unknown>"), OrText(m_classData->m_name, ""), OrText(parentElement.m_name, ""));
                if (errorHandler)
                {
                    errorHandler->ReportError(message);
                }
                else
                {
                    VQ_Error("Serialize", false, "%s", message);
                }
                // The failure is remembered but does not return here: the children are still
                // loaded, and a container still gets its StoreElement call below.
                result = false;
            }
        }

        // Without an object (no factory, failed cast) there is nowhere to load the children.
        if (object)
        {
            // The children see this object as their parent, with a container count of their own
            // that starts at 0. The entry is popped again below, also after a child fails, so the
            // caller finds its own entry on top.
            nodeStack.push_back({ object, this, 0 });
            for (DataElementNode& subElement : m_subElements)
            {
                if (!subElement.GetDataHierarchyEnumerate(errorHandler, nodeStack))
                {
                    result = false;
                    break;
                }
            }
            nodeStack.pop_back();
        }

        if (container)
        {
            // Called after payload and children are loaded, so the container receives the element
            // with its value, and also after a failure, so a reserved place is not left pending.
            // The parent is read from the stack again because the push above may have moved the
            // entry that the earlier reference named.
            container->StoreElement(nodeStack.back().m_ptr, slot);
        }
        return result;
    }
} // namespace VQ::Serialize

namespace VQ::Serialize
{
    bool DataElementNode::SetDataHierarchy(
        SerializeContext& context, const void* instance, const Uuid& typeId, ErrorHandler* errorHandler, const ClassData* classData)
    {
        VQ_Assert(typeId == m_element.m_id, "SetDataHierarchy called with mismatched class type {%s} for element %s",
            typeId.ToFixedString(false).c_str(), m_element.m_name ? m_element.m_name : "");
        // The stored form of the object replaces what the node held: added to it, a container's elements would
        // follow the old ones and a class's fields would meet themselves as duplicates.
        ClearContents();

        // One entry per visited element: the node it added, or null when it was refused,
        // so that a refused element does not unbalance the stack of its siblings.
        VQStd::vector<DataElementNode*> nodeStack;
        // Success starts as false and is set by the first visit, so a walk that never reaches the
        // object counts as a failure.
        bool visitedRoot = false;
        bool success = false;

        auto beginElement = [&](void* element, const ClassData* elementClass, const ClassElement* classElement) -> bool
        {
            // The first visit is the object itself, for which this node already stands: it adds no
            // child and saves no payload. With a class of two fields, the first visit pushes this
            // node and the next two add its children.
            if (!visitedRoot)
            {
                visitedRoot = true;
                success = true;
                nodeStack.push_back(this);
                return true;
            }
            // Relies on the walk not entering an element that was refused: a child of it would
            // find null on top of the stack.
            DataElementNode* parentNode = nodeStack.back();
            // Asks for room in advance, so that adding the usual number of children does not move
            // the earlier ones, with their buffers and subtrees, again and again.
            parentNode->m_subElements.reserve(64);
            VQ_Assert(classElement, "Missing element data");
            VQ_Assert(elementClass, "Missing class data for element %s", classElement && classElement->m_name ? classElement->m_name : "<unknown>");
            int index = -1;
            if (classElement && elementClass)
            {
                // An element of a template type goes through its generic class info, which
                // supplies the class data of that instantiation; other elements use the class the
                // walk found.
                index = classElement->m_genericClassInfo
                    ? parentNode->AddElement(context, classElement->m_name ? std::string_view(classElement->m_name) : std::string_view(),
                          classElement->m_genericClassInfo)
                    : parentNode->AddElement(context, classElement->m_name, *elementClass);
            }
            if (index < 0)
            {
                char message[256];
                std::snprintf(message, sizeof(message), "Failed to add sub-element \"%s\" to element \"%s\".",
                    classElement && classElement->m_name ? classElement->m_name : "<unknown>",
                    parentNode->m_element.m_name ? parentNode->m_element.m_name : "");
                if (errorHandler)
                {
                    errorHandler->ReportError(message);
                }
                else
                {
                    VQ_Error("Serialize", false, "%s", message);
                }
                // One refused element makes the whole result false, but the walk goes on and its
                // siblings are still stored.
                success = false;
                nodeStack.push_back(nullptr);
                return false;
            }
            DataElementNode& node = parentNode->m_subElements[static_cast<std::size_t>(index)];
            // An element whose class has no serializer keeps an empty payload; its content comes
            // from the children that the walk visits next.
            if (elementClass->m_serializer)
            {
                // The walk hands over the pointee of a pointer element, cast to its actual type.
                IO::ByteContainerStream& stream = node.m_element.m_byteStream;
                VQ_Assert(stream.GetCurPos() == 0, "This stream should be only for our data element");
                node.m_element.m_dataSize = elementClass->m_serializer->Save(element, stream, false);
                stream.Truncate();
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                node.m_element.m_stream = &stream;
                node.m_element.m_dataType = DataElement::DT_BINARY;
            }
            // The pointer stays good while it is on the stack: siblings are added to the parent's
            // vector only after this element has ended, so the vector does not grow in between.
            nodeStack.push_back(&node);
            return true;
        };
        auto endElement = [&]() -> bool
        {
            // Takes off the entry of the element that ends, a node or null, so that the parent is
            // on top again for the next sibling.
            if (!nodeStack.empty())
            {
                nodeStack.pop_back();
            }
            return true;
        };

        // The walk runs to its end before this call returns, which the callbacks depend on, as
        // they hold references to the local variables above. The outcome is read from success,
        // which they set.
        context.EnumerateInstanceConst(instance, typeId, beginElement, endElement, SerializeContext::ENUM_ACCESS_FOR_READ, classData,
            nullptr, errorHandler);
        return success;
    }
} // namespace VQ::Serialize
