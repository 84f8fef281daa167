// Writing an object stream: the header, one instance walk per root object
// (elements, write overrides, save predicates) and the trailer of each encoding.

#include <VqCore/Serialization/Internal/ObjectStreamImpl.h>

#include <VqCore/Serialization/DataOverlay.h>

namespace VQ
{
    namespace ObjectStreamInternal
    {
        // Writing

        bool ObjectStreamImpl::StartWrite()
        {
            // Finalize writes a trailer only while this flag is set, and the locale activated next
            // is restored there too. A started stream therefore has to end in Finalize.
            m_flags |= OpenedForWrite;
            m_locale.ActivatePlatform();
            switch (m_type)
            {
            case StreamBinary:
            {
                // The first byte stays zero and the version follows with its high byte first, so
                // version 3 gives 00 00 00 00 03. A short write makes the start fail.
                u8 header[5] = { 0 };
                WriteU32BE(header + 1, m_version);
                return m_stream->Write(sizeof(header), header) == sizeof(header);
            }
            case StreamXml:
                // The XML form is built as a tree in memory and printed by Finalize. m_xmlCurrent
                // points at the open node inside the tree that m_xmlRoot owns.
                m_xmlRoot = std::make_unique<Internal::XmlWriteNode>("ObjectStream", nullptr);
                m_xmlRoot->m_attributes.emplace_back("version", Format("%d", static_cast<int>(m_version)));
                m_xmlCurrent = m_xmlRoot.get();
                return true;
            case StreamJson:
                m_jsonDocument.SetObject();
                m_jsonDocument.AddMember("name", "ObjectStream", m_jsonAllocator);
                m_jsonDocument.AddMember("version", m_version, m_jsonAllocator);
                // The bottom of the stack is the array of root objects. Each open element adds two
                // values above it, its object and its children array, so the stack holds 1 + 2n
                // values with n elements open.
                m_jsonValueStack.emplace_back(rapidjson::kArrayType);
                return true;
            }
            return false;
        }

        // Writes one root object and can be called again for further roots before Finalize. With a
        // null classData the walk is given only the class id, and the lookup below serves the
        // class name in messages.
        bool ObjectStreamImpl::WriteClass(const void* classPtr, const Uuid& classId, const ClassData* classData)
        {
            // Called from inside a walk of this stream (an override, a serializer, an event handler), the root
            // would land among the elements being written, where no load takes it for a root, and the walk
            // under way would lose the errors it had met.
            if (m_walkingRoot)
            {
                VQ_Error("Serialize", false, "A root object cannot be written while the stream is writing class %s; it is left out.",
                    m_writingClassName);
                return false;
            }
            m_walkingRoot = true;
            // Clears the flag on leaving the function by whatever path; left set, it would make
            // later roots and Finalize be refused.
            struct EndOfWalk
            {
                bool& m_flag;
                ~EndOfWalk() { m_flag = false; }
            } endOfWalk{ m_walkingRoot };
            // Errors are counted per root, so a root that failed earlier does not make this one
            // answer false. The depth report is rearmed for the same reason.
            m_errorHandler.Reset();
            m_depthReported = false;
            const char* className = classData && classData->m_name ? classData->m_name : "";
            if (!classData)
            {
                if (const ClassData* found = m_sc->FindClassData(classId))
                {
                    className = OrText(found->m_name, "");
                }
            }
            m_writingClassName = className;
            Serialize::EnumerateInstanceCallContext callContext(
                m_beginCB, m_endCB, m_sc, SerializeContext::ENUM_ACCESS_FOR_READ, &m_errorHandler);
            m_sc->EnumerateInstanceConst(&callContext, classPtr, classId, classData, nullptr);
            // This covers errors reported during the walk. A short binary write is not among them:
            // it sets m_binaryWriteFailed, which is never cleared here and is answered by
            // Finalize.
            return m_errorHandler.GetErrorCount() == 0;
        }

        // Answers true when an element was opened, which CloseElement must later close, and false
        // when this call opened none. The overlay and override steps can start nested walks that
        // use the same value buffer, so they have to come before the value is saved into it.
        bool ObjectStreamImpl::WriteElement(const void* objectPtr, const ClassData* classData, const ClassElement* classElement)
        {
            if (!classData)
            {
                VQ_Assert(false, "We were handed a non-serializable object. This should never happen!");
                return false;
            }
            // A member whose data an overlay provider holds is written as the provider's description, without its children.
            if (classElement && WriteOverlay(objectPtr, *classElement))
            {
                return false;
            }
            // The class can decline to save this instance. That is not an error: the element is
            // left out and the save can still succeed.
            if (classData->m_doSave && !classData->m_doSave(objectPtr))
            {
                return false;
            }
            // The override is an attribute: a class without attributes has none to run.
            if (!classData->m_attributes.empty() && !RunWriteOverride(objectPtr, *classData, classElement))
            {
                return false;
            }

            ElementHeader header;
            header.m_classData = classData;
            // A missing name and an empty one are both stored as null, so the text formats write
            // no field entry for either. The binary format looks at the CRC instead.
            header.m_fieldName = classElement && classElement->m_name && *classElement->m_name ? classElement->m_name : nullptr;
            header.m_nameCrc = classElement ? classElement->m_nameCrc : 0;
            header.m_version = classData->m_version;
            header.m_hasValue = classData->m_serializer != nullptr;
            if (header.m_hasValue)
            {
                // The buffer and its stream are shared by the elements of the walk. Without the
                // clear and the rewind, this value would be mixed with bytes of the one before it.
                m_valueBuffer.clear();
                m_valueStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                const std::size_t saved = classData->m_serializer->Save(objectPtr, m_valueStream, m_type == StreamBinary);
                // Limits the size to the bytes really in the buffer, so a serializer that returns
                // too large a count cannot make the binary writer read past the end.
                header.m_valueSize = std::min(saved, m_valueBuffer.size());
            }

            switch (m_type)
            {
            case StreamBinary:
                return WriteBinaryElement(header);
            case StreamXml:
                return WriteXmlElement(header);
            case StreamJson:
                return WriteJsonElement(header);
            }
            return true;
        }

        // If MaxElementDepth were 4, elements would pass with 0, 1 or 2 others open and be refused
        // with 3 open, giving three levels, the number the message names.
        bool ObjectStreamImpl::WithinLoadableDepth()
        {
            // A load refuses a stream whose elements nest to MaxElementDepth levels: written anyway, the
            // object would be saved as a success and lost to every load. The element is left out with
            // everything below it, and the save answers false.
            if (m_openElements + 1 < MaxElementDepth)
            {
                return true;
            }
            // One report per root is enough to make WriteClass answer false; a wide object would
            // otherwise repeat the message for each element below the limit.
            if (!m_depthReported)
            {
                m_depthReported = true;
                ReportError(Format("Object stream elements may nest at most %u levels; the element at the next level is left out.",
                    MaxElementDepth - 1));
            }
            return false;
        }

        // Answers true when a provider's description took the place of the member, and false when
        // the member is to be written normally.
        bool ObjectStreamImpl::WriteOverlay(const void* objectPtr, const ClassElement& classElement)
        {
            DataOverlayInfo overlay;
            DataOverlayInstanceMsgs::Event(DataOverlayInstanceMsgs::BusIdType(objectPtr, classElement.m_typeId),
                &DataOverlayInstanceRequests::QueryOverlayInfo, overlay);
            if (overlay.m_providerId == 0)
            {
                return false;
            }
            ClassElement element;
            element.m_name = classElement.m_name;
            element.m_nameCrc = classElement.m_nameCrc;
            element.m_typeId = VqTypeInfo<DataOverlayInfo>::Uuid();
            Serialize::EnumerateInstanceCallContext callContext(m_beginCB, m_endCB, m_sc, SerializeContext::ENUM_ACCESS_FOR_READ, &m_errorHandler);
            // Walks the description through the same callbacks, so it lands below the element now
            // open, and its errors count against the same root. The overlay and the element are
            // locals, which is enough because the walk ends before this function returns.
            m_sc->EnumerateInstanceConst(&callContext, &overlay, element.m_typeId, m_sc->FindClassData(element.m_typeId), &element);
            return true;
        }

        // Answers true when the ordinary element should be written and false when it should not.
        // The first attribute with the override id decides, and a class without one is written
        // normally.
        bool ObjectStreamImpl::RunWriteOverride(const void* objectPtr, const ClassData& classData, const ClassElement* classElement)
        {
            const Attribute* writeOverride = nullptr;
            for (const AttributeSharedPair& attribute : classData.m_attributes)
            {
                if (static_cast<u32>(attribute.first) == SerializeContextAttributes::ObjectStreamWriteElementOverride)
                {
                    writeOverride = attribute.second.get();
                    break;
                }
            }
            if (!writeOverride)
            {
                return true;
            }
            using Response = ObjectStreamWriteOverrideResponse;
            using OverrideFunction =
                AttributeFunction<Response(Serialize::EnumerateInstanceCallContext&, const void*, const ClassData&, const ClassElement*)>;
            // An override that writes through this context uses the stream's own callbacks and
            // error handler, so its elements go below the one now open and its errors make the
            // save fail.
            Serialize::EnumerateInstanceCallContext callContext(m_beginCB, m_endCB, m_sc, SerializeContext::ENUM_ACCESS_FOR_READ, &m_errorHandler);
            auto* attribute = const_cast<Attribute*>(writeOverride);
            Response response = Response::FallBack;
            // The attribute holds either a fixed response or a function that computes one for this
            // object. The RTTI lookup tells which, and gives null for the form it is not.
            if (auto* fixed = static_cast<AttributeData<Response>*>(attribute->RTTI_AddressOf(AttributeData<Response>::TYPEINFO_Uuid())))
            {
                response = fixed->Get(nullptr);
            }
            else if (auto* function = static_cast<OverrideFunction*>(attribute->RTTI_AddressOf(OverrideFunction::TYPEINFO_Uuid())))
            {
                response = function->Invoke(nullptr, callContext, objectPtr, classData, classElement);
            }
            else
            {
                ReportError(Format("Unable to invoke ObjectStream Write Element Override for class element %s of class data %s",
                    classElement ? OrText(classElement->m_name, "") : "", OrText(classData.m_name, "")));
                // The element is still written in the ordinary way, but the error reported above
                // makes WriteClass answer false.
                return true;
            }
            switch (response)
            {
            case Response::Completed:
                // The override has taken care of this object, so no ordinary element is opened and
                // no error is counted.
                return false;
            case Response::FallBack:
                return true;
            case Response::Aborted:
                ReportError(Format("ObjectStream Write Element Override callback has aborted the write for class data %s", OrText(classData.m_name, "")));
                return false;
            default:
                // Counted as an error of the walk: the element is left out, and a save answering true would lose it unseen.
                ReportError(Format("Invalid Response %d returned from the ObjectStream Write Element Override callback", static_cast<int>(response)));
                return false;
            }
        }

        // Both limits are tested before the first byte goes out, so a refused element leaves
        // nothing half written in the stream. The order of the fields is tag, name CRC, version,
        // type id and value size, followed by the value.
        bool ObjectStreamImpl::WriteBinaryElement(const ElementHeader& header)
        {
            const ClassData& classData = *header.m_classData;
            // The version has a single byte in this format, so 255 is the highest that fits. The
            // text formats have no such limit.
            if (header.m_version > 0xFF)
            {
                VQ_Assert(false, "element.version is too high for the current binary format!");
                ReportError(Format("Element of class %s has version %u, which the binary format cannot store; it is left out.",
                    OrText(classData.m_name, ""), header.m_version));
                return false;
            }
            const std::size_t valueSize = header.m_valueSize;
            // The size is widened first so that the comparison also works where size_t has only 32
            // bits.
            if (static_cast<unsigned long long>(valueSize) > 0xFFFFFFFFull)
            {
                VQ_Assert(false, "We don't have enough bits to store a value size of %llu", static_cast<unsigned long long>(valueSize));
                ReportError(Format("Value of class %s is too large for the binary format; it is left out.", OrText(classData.m_name, "")));
                return false;
            }
            // Room for the largest header, 26 bytes: tag, CRC, version, type id and a four-byte
            // size. Byte 0 is left free because the tag is complete only after the optional fields
            // have been chosen.
            u8 bytes[1 + 4 + 1 + 16 + 4];
            std::size_t length = 1;
            u8 tag = BinaryFlagElementHeader;
            // A zero CRC or version is not stored; the tag bit alone tells whether the field is
            // there.
            if (header.m_nameCrc != 0)
            {
                tag |= BinaryFlagHasName;
                WriteU32BE(bytes + length, header.m_nameCrc);
                length += 4;
            }
            if (header.m_version != 0)
            {
                tag |= BinaryFlagHasVersion;
                bytes[length++] = static_cast<u8>(header.m_version);
            }
            std::memcpy(bytes + length, classData.m_typeId.m_data, 16);
            length += 16;
            if (header.m_hasValue)
            {
                tag |= BinaryFlagHasValue;
                // Sizes 0 to 7 go into the low three bits of the tag and need no size field. A
                // 5-byte value of an unnamed element with version 0 has a 17-byte header.
                if (valueSize < 8)
                {
                    tag |= static_cast<u8>(valueSize);
                }
                else
                {
                    // The smallest size field that holds the size: one, two or four bytes.
                    tag |= BinaryFlagExtraSizeField;
                    const u32 size = static_cast<u32>(valueSize);
                    if (valueSize <= 0xFF)
                    {
                        tag |= 1;
                        bytes[length++] = static_cast<u8>(size);
                    }
                    else if (valueSize <= 0xFFFF)
                    {
                        // A size of 300 sets 2 in the tag and is stored as 01 2C, high byte first.
                        // With a name and a version, that header is 24 bytes long.
                        tag |= 2;
                        bytes[length++] = static_cast<u8>(size >> 8);
                        bytes[length++] = static_cast<u8>(size);
                    }
                    else
                    {
                        tag |= 4;
                        WriteU32BE(bytes + length, size);
                        length += 4;
                    }
                }
            }
            bytes[0] = tag;
            WriteBinary(length, bytes);
            // An empty value still has its flag in the tag, with size 0, but no bytes follow.
            if (valueSize > 0)
            {
                WriteBinary(valueSize, m_valueBuffer.data());
            }
            return true;
        }

        // Does not stop the walk on failure. The flag stays set for the life of the stream, so one
        // short write makes Finalize answer false however the later ones go.
        void ObjectStreamImpl::WriteBinary(IO::SizeType bytes, const void* data)
        {
            const IO::SizeType written = m_stream->Write(bytes, data);
            if (written < bytes)
            {
                // A stream that stopped taking bytes (a full disk) holds a cut-off encoding: the save failed.
                VQ_Error("Serializer", false, "Failed writing %zu byte(s) to stream, wrote only %llu bytes!", static_cast<std::size_t>(bytes),
                    static_cast<unsigned long long>(written));
                m_binaryWriteFailed = true;
            }
        }

        // Turns the value that WriteElement left in m_valueBuffer into text in m_textBuffer. The
        // class must have a serializer, which m_hasValue guarantees for both callers.
        bool ObjectStreamImpl::ValueText(const ClassData& classData)
        {
            // Save left the stream positioned after the value, so it is rewound for reading. The
            // text buffer still holds the previous element's text and is emptied as well.
            m_valueStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            m_textBuffer.clear();
            m_textStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            classData.m_serializer->DataToText(m_valueStream, m_textStream, false);
            // A zero byte would make an XML document unreadable, and in JSON it would reach the serializer as
            // the end of a C string on reading. An empty text has no buffer at all, and memchr takes no null pointer.
            if (!m_textBuffer.empty() && std::memchr(m_textBuffer.data(), 0, m_textBuffer.size()) != nullptr)
            {
                ReportError(Format("Value of class %s holds a zero byte, which the %s format cannot store; it is left out.",
                    OrText(classData.m_name, ""), m_type == StreamXml ? "XML" : "JSON"));
                return false;
            }
            return true;
        }

        bool ObjectStreamImpl::WriteXmlElement(const ElementHeader& header)
        {
            const ClassData& classData = *header.m_classData;
            auto node = std::make_unique<Internal::XmlWriteNode>("Class", m_xmlCurrent);
            node->m_attributes.emplace_back("name", OrText(classData.m_name, ""));
            if (header.m_fieldName)
            {
                node->m_attributes.emplace_back("field", header.m_fieldName);
            }
            if (header.m_hasValue)
            {
                if (!ValueText(classData))
                {
                    // The node is not yet linked to its parent, so leaving here frees it and the
                    // tree stays as it was.
                    return false;
                }
                node->m_attributes.emplace_back("value", VQStd::string(m_textBuffer.begin(), m_textBuffer.end()));
            }
            if (header.m_version != 0)
            {
                node->m_attributes.emplace_back("version", Format("%u", header.m_version));
            }
            node->m_attributes.emplace_back("type", IdText(classData.m_typeId));
            // The plain pointer is taken before ownership moves to the parent. The node itself
            // stays where it is on the heap, even when the parent's list of children grows.
            Internal::XmlWriteNode* raw = node.get();
            m_xmlCurrent->m_children.push_back(std::move(node));
            m_xmlCurrent = raw;
            return true;
        }

        // Mirrors the XML form with members in place of attributes. The object reaches the stack
        // only once it is complete, so a refused value leaves the stack unchanged.
        bool ObjectStreamImpl::WriteJsonElement(const ElementHeader& header)
        {
            const ClassData& classData = *header.m_classData;
            rapidjson::Value object(rapidjson::kObjectType);
            if (header.m_fieldName)
            {
                // Passing the allocator copies the text into the document, which is not written
                // until Finalize. The member names are literals and need no copy.
                object.AddMember("field", rapidjson::Value(header.m_fieldName, m_jsonAllocator), m_jsonAllocator);
            }
            object.AddMember("typeName", rapidjson::Value(OrText(classData.m_name, ""), m_jsonAllocator), m_jsonAllocator);
            const VQStd::string idText = IdText(classData.m_typeId);
            object.AddMember("typeId", rapidjson::Value(idText.c_str(), m_jsonAllocator), m_jsonAllocator);
            if (header.m_version != 0)
            {
                object.AddMember("version", header.m_version, m_jsonAllocator);
            }
            if (header.m_hasValue)
            {
                if (!ValueText(classData))
                {
                    return false;
                }
                // An empty buffer may have a null data pointer, so an empty literal takes its
                // place. The length is passed on its own and not found by looking for a
                // terminator.
                const char* textData = m_textBuffer.empty() ? "" : reinterpret_cast<const char*>(m_textBuffer.data());
                rapidjson::Value text(textData, static_cast<rapidjson::SizeType>(m_textBuffer.size()), m_jsonAllocator);
                object.AddMember("value", text, m_jsonAllocator);
            }
            // The object goes below its children array, and CloseElement takes them off in the
            // reverse order. Elements opened next are added to the array on top.
            m_jsonValueStack.push_back(std::move(object));
            m_jsonValueStack.emplace_back(rapidjson::kArrayType);
            return true;
        }

        // Closes the innermost open element and must be called once for each element that
        // WriteElement opened, children before their parent.
        void ObjectStreamImpl::CloseElement()
        {
            switch (m_type)
            {
            case StreamBinary:
            {
                // The zero stands where the tag of another child would be, and so ends this
                // element's list of children.
                const u8 end = 0;
                WriteBinary(1, &end);
                break;
            }
            case StreamXml:
                // The root node has no parent, so the current node never climbs above it.
                if (m_xmlCurrent && m_xmlCurrent->m_parent)
                {
                    m_xmlCurrent = m_xmlCurrent->m_parent;
                }
                break;
            case StreamJson:
            {
                // Closing needs the object, its children array and the array of the parent. With
                // fewer than three values no element is open.
                if (m_jsonValueStack.size() < 3)
                {
                    VQ_Assert(false, "This value should be fields array");
                    return;
                }
                rapidjson::Value children(std::move(m_jsonValueStack.back()));
                m_jsonValueStack.pop_back();
                VQ_Assert(children.IsArray(), "This value should be fields array");
                rapidjson::Value object(std::move(m_jsonValueStack.back()));
                m_jsonValueStack.pop_back();
                VQ_Assert(object.IsObject(), "This value should be class object!");
                // An element without children gets no Objects member. The array is moved into the
                // object, not copied.
                if (children.IsArray() && !children.Empty() && object.IsObject())
                {
                    object.AddMember("Objects", children, m_jsonAllocator);
                }
                VQ_Assert(m_jsonValueStack.back().IsArray(), "This value should be the parent fields array!");
                if (m_jsonValueStack.back().IsArray())
                {
                    m_jsonValueStack.back().PushBack(object, m_jsonAllocator);
                }
                break;
            }
            }
        }

        // Ends the stream and deletes this object, so the caller must not use the pointer
        // afterwards. The exception is a call during a walk, which answers false and leaves the
        // object alive. For XML and JSON the elements reach the target stream only here, so that
        // stream must still exist.
        bool ObjectStreamImpl::Finalize()
        {
            // Destroyed from inside its own walk, the walk would go on in freed memory; the caller of
            // WriteClass finalizes the stream once the walk is done.
            if (m_walkingRoot)
            {
                VQ_Error("Serialize", false, "The object stream cannot be finalized while it is writing class %s.", m_writingClassName);
                return false;
            }
            bool result = true;
            if (m_flags & OpenedForWrite)
            {
                switch (m_type)
                {
                case StreamJson:
                {
                    VQ_Assert(m_jsonValueStack.size() == 1, "We should have only the root objects array value!");
                    // A stream without roots is written without an Objects member and is still a
                    // valid document.
                    if (!m_jsonValueStack.empty() && m_jsonValueStack.front().IsArray() && !m_jsonValueStack.front().Empty())
                    {
                        m_jsonDocument.AddMember("Objects", m_jsonValueStack.front(), m_jsonAllocator);
                    }
                    m_jsonValueStack.clear();
                    {
                        IO::RapidJSONStreamWriter output(m_stream);
                        rapidjson::PrettyWriter<IO::RapidJSONStreamWriter> writer(output);
                        m_jsonDocument.Accept(writer);
                        // The writer reports a short write itself; the document it cut off is no saved stream.
                        output.Flush();
                        result = !output.HasFailed();
                    }
                    m_jsonDocument.SetNull();
                    break;
                }
                case StreamBinary:
                {
                    const u8 end = 0;
                    // One more zero byte ends the list of roots. It goes through WriteBinary, so
                    // the result has to be read after it for a failure here to count.
                    WriteBinary(1, &end);
                    result = !m_binaryWriteFailed;
                    break;
                }
                case StreamXml:
                {
                    Internal::XmlStreamWriter writer(m_stream);
                    Internal::PrintXml(*m_xmlRoot, writer);
                    // As with JSON, the flush comes before the failure count is read, so that a
                    // failure in the last bytes is seen.
                    writer.Flush();
                    result = writer.GetFailureCount() == 0;
                    m_xmlRoot.reset();
                    break;
                }
                }
            }
            m_locale.DeactivatePlatform();
            // The result is held in a local because no member may be read after this line.
            delete this;
            return result;
        }
    } // namespace ObjectStreamInternal

    // Returns a started stream that the caller ends with Finalize, or null when the stream is null
    // or its start fails.
    ObjectStream* ObjectStream::Create(IO::GenericStream* stream, SerializeContext& context, StreamType type)
    {
        VQ_Assert(stream != nullptr, "You are trying to serialize to a NULL stream!");
        if (!stream)
        {
            return nullptr;
        }
        auto* objectStream = new ObjectStreamInternal::ObjectStreamImpl(stream, &context, {}, FilterDescriptor(), {}, type);
        if (!objectStream->StartWrite())
        {
            // With the flags cleared, Finalize writes no trailer to a stream that failed to start;
            // it only restores the locale and deletes the object.
            objectStream->m_flags = 0;
            objectStream->Finalize();
            return nullptr;
        }
        return objectStream;
    }
} // namespace VQ
