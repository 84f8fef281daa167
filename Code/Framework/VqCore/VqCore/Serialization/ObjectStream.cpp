// The object stream: writer (header, one walk per root object, trailer) and
// reader (encoding detection, element decoding, element loading with version
// conversion, deprecated classes, member and container placement).
//
// Input is untrusted: every read is checked against the data that is there,
// value sizes against what is left of the stream, and the element tree's depth
// against ObjectStream::MaxElementDepth (the XML text is checked before it is
// handed to the recursive parser). A structural fault aborts the load.

#include <VqCore/Serialization/ObjectStream.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/Internal/ObjectStreamXml.h>
#include <VqCore/Serialization/Locale.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace VQ
{
    namespace ObjectStreamInternal
    {
        namespace
        {
            using Serialize::ClassElement;
            using Serialize::DataElement;
            using Serialize::DataElementNode;
            using Serialize::DbgStackEntry;
            using Serialize::IDataContainer;

            // The low three bits hold the value size itself when it is below 8. With
            // BinaryFlagExtraSizeField set they hold the number of size bytes that follow instead:
            // 1, 2 or 4.
            constexpr u8 BinaryValueSizeMask = 0x07;
            // Set in the tag of every written element, so a tag is nonzero and cannot be mistaken
            // for the zero byte that ends a level.
            constexpr u8 BinaryFlagElementHeader = 0x08;
            constexpr u8 BinaryFlagHasValue = 0x10;
            // Example: a named element of version 3 with a 4-byte value has the tag 0x08 | 0x40 |
            // 0x80 | 0x10 | 4 = 0xDC. With a 300-byte value the low part becomes 0x20 | 2, and the
            // size bytes 0x01 0x2C follow the type id.
            constexpr u8 BinaryFlagExtraSizeField = 0x20;
            constexpr u8 BinaryFlagHasName = 0x40;
            constexpr u8 BinaryFlagHasVersion = 0x80;

            // Set in m_flags by StartWrite. Finalize writes the trailer only when it is set, and
            // Create clears it to dispose of a stream whose header could not be written.
            constexpr u32 OpenedForWrite = 0x10000;
            constexpr std::size_t JsonChunkSize = 64 * 1024;

            // Class and field names may be null; this keeps null out of %s arguments and string
            // constructors.
            const char* OrText(const char* text, const char* fallback)
            {
                return text ? text : fallback;
            }

            // Text beyond 2047 characters is cut off, so long class names can shorten a message
            // but not overrun the buffer.
            VQStd::string Format(const char* format, ...)
            {
                char buffer[2048];
                va_list args;
                va_start(args, format);
                std::vsnprintf(buffer, sizeof(buffer), format, args);
                va_end(args);
                return VQStd::string(buffer);
            }

            VQStd::string IdText(const Uuid& id)
            {
                return VQStd::string(id.ToFixedString().c_str());
            }

            // Writes the most significant byte first whatever the byte order of the machine:
            // 0x01020304 becomes 01 02 03 04. The caller provides room for four bytes.
            void WriteU32BE(u8* out, u32 value)
            {
                out[0] = static_cast<u8>(value >> 24);
                out[1] = static_cast<u8>(value >> 16);
                out[2] = static_cast<u8>(value >> 8);
                out[3] = static_cast<u8>(value);
            }

            // Reads 1 to 4 bytes, most significant first; the bytes 0x01 0x2C with width 2 give
            // 300. A width above 4 would push the leading bytes out of the result.
            u32 ReadBE(const u8* in, std::size_t width)
            {
                u32 value = 0;
                for (std::size_t i = 0; i < width; ++i)
                {
                    value = (value << 8) | in[i];
                }
                return value;
            }

            // Outcome of finding a place for an element. LoadClass goes on to load on Success
            // alone; the other two make it skip the element and its children.
            enum class StorageAddressResult
            {
                Success,
                Error,
                // A root object with neither an in-place address nor a ready callback that could
                // take ownership of it.
                RootRefused,
            };

            // One request serves all children of a LoadClass call. The container and the stored
            // count carry over from child to child, while the two addresses and the root flag are
            // reset before each lookup.
            struct StorageAddressElement
            {
                // Where the element is loaded. For a pointer member this is the created object,
                // which can differ from the value kept in the slot.
                void* m_dataAddress = nullptr;
                // The member or container entry itself. StoreElement and FreeReservedElement are
                // given this address, not the data address.
                void* m_slotAddress = nullptr;
                // True when the factory made the root object here, in which case it is handed to
                // the ready callback after loading.
                bool m_createdRoot = false;
                IDataContainer* m_container = nullptr;
                // Number of slots handed out so far; it is also the index of the next element in a
                // fixed-size container.
                std::size_t m_storedCount = 0;
            };

            //! A JSON read position: the open "Objects" array and the entry being read.
            struct JsonPosition
            {
                // Null for the bottom entry, which stands for the document itself and has no
                // siblings to advance to.
                const rapidjson::Value* m_array = nullptr;
                rapidjson::SizeType m_index = 0;
                const rapidjson::Value* m_current = nullptr;
            };
        } // namespace

        class ObjectStreamImpl : public ObjectStream
        {
        public:
            // Serves both writing and reading; neither starts here. The buffers are declared
            // before the streams that point at them, and the JSON allocator before its document,
            // because members are constructed in declaration order.
            ObjectStreamImpl(IO::GenericStream* stream, SerializeContext* context, const ClassReadyCB& readyCB,
                const FilterDescriptor& filterDesc, const InplaceLoadRootInfoCB& inplaceCB, StreamType type)
                : m_stream(stream)
                , m_sc(context)
                , m_readyCB(readyCB)
                , m_inplaceCB(inplaceCB)
                , m_filterDesc(filterDesc)
                , m_locale(false)
                , m_valueStream(&m_valueBuffer)
                , m_textStream(&m_textBuffer)
                , m_jsonAllocator(JsonChunkSize)
                , m_jsonDocument(&m_jsonAllocator)
            {
                // The result is recorded even when the element was not written, so that the
                // matching end callback knows whether there is something to close.
                m_beginCB = [this](void* ptr, const ClassData* elementClass, const ClassElement* classElement)
                {
                    const bool written = WriteElement(ptr, elementClass, classElement);
                    m_writtenStack.push_back(written);
                    return written;
                };
                m_endCB = [this]()
                {
                    // An end without a begin is reported and otherwise ignored, because back() and
                    // pop_back() on an empty vector are undefined.
                    if (m_writtenStack.empty())
                    {
                        VQ_Error("Serialize", false,
                            "CloseElement is attempted to be called without a corresponding WriteElement when writing class %s",
                            m_writingClassName);
                        return true;
                    }
                    // An element that WriteElement refused has no open node and no pending end
                    // marker; closing it would end its parent instead.
                    if (m_writtenStack.back())
                    {
                        CloseElement();
                    }
                    m_writtenStack.pop_back();
                    return true;
                };
                VQ_Assert(m_sc != nullptr, "Creating an object stream with sc = NULL is pointless!");
                m_type = type;
                // Callers may leave the asset filter empty; the default then accepts assets that
                // are not marked NoLoad.
                if (!m_filterDesc.m_assetCB)
                {
                    m_filterDesc.m_assetCB = &ObjectStream::AssetFilterDefault;
                }
            }

            // A reader created by LoadBlocking does not go through Finalize, so the locale is
            // released here. After Finalize this second call does nothing.
            ~ObjectStreamImpl() override { m_locale.DeactivatePlatform(); }

            bool StartWrite();
            bool StartRead();

            bool WriteClass(const void* classPtr, const Uuid& classId, const ClassData* classData) override;
            bool Finalize() override;

            u32 m_flags = 0;

        private:
            // Writing
            bool WriteElement(const void* objectPtr, const ClassData* classData, const ClassElement* classElement);
            void CloseElement();

            // Reading
            bool LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth);
            StorageAddressResult GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
                const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result);
            // Reads the element's whole subtree into the node and converts it there. On return the
            // stream stands behind the element, also when the conversion failed.
            bool ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth);
            void PreparseOldVersion(DataElementNode& node, unsigned int depth);
            bool ReadElement(const ClassData*& classData, DataElement& element, const ClassData* parentClassData, bool firstChild,
                bool rootLevel);
            bool ReadBinaryHeader(DataElement& element, u8& tag);
            bool ReadXmlElement(DataElement& element, bool firstChild, const char*& valueText);
            bool ReadJsonElement(DataElement& element, bool firstChild, const char*& valueText, std::size_t& valueLength);
            // Moves a binary stream past the rest of an element whose header and value were read.
            // XML and JSON need no such step, as their position stays on the element until the
            // next sibling is asked for.
            void SkipElement();
            bool ReadBytes(void* out, std::size_t size);
            //! Structural fault: reported, and nothing more is read.
            void Abort(const VQStd::string& message);
            const char* FileName() const
            {
                const char* name = m_stream ? m_stream->GetFilename() : nullptr;
                return name && *name ? name : "None";
            }
            // Goes to the error handler, whose count decides the result of WriteClass. Reading
            // tracks failure separately, through return values and m_aborted.
            void ReportError(const VQStd::string& message) { m_errorHandler.ReportError(message.c_str()); }

            IO::GenericStream* m_stream;
            SerializeContext* m_sc;
            ClassReadyCB m_readyCB;
            InplaceLoadRootInfoCB m_inplaceCB;
            FilterDescriptor m_filterDesc;
            // Starts as the current format version. A reader replaces it with the version found in
            // the stream; an XML or JSON stream that has no readable version keeps the current
            // one.
            u32 m_version = FormatVersion;
            Serialize::ErrorHandler m_errorHandler;
            // Created inactive and activated by StartWrite or StartRead, so that number text has
            // the same form under any user locale for as long as the stream is in use.
            Locale::ScopedSerializationLocale m_locale;
            // Once set it stays set: ReadElement then returns false at once, and the nested
            // LoadClass loops unwind with a false result.
            bool m_aborted = false;

            // One entry per open begin callback, telling whether its element was really written.
            VQStd::vector<bool> m_writtenStack;
            SerializeContext::BeginElemEnumCB m_beginCB;
            SerializeContext::EndElemEnumCB m_endCB;
            const char* m_writingClassName = "";
            // Scratch space for one element's value. WriteElement empties it before use and has
            // copied or written the bytes before it returns, so nested elements can share it.
            IO::ByteContainerStream::Container m_valueBuffer;
            IO::ByteContainerStream m_valueStream;
            IO::ByteContainerStream::Container m_textBuffer;
            IO::ByteContainerStream m_textStream;

            // XML
            std::unique_ptr<Internal::XmlWriteNode> m_xmlRoot;
            // The node that receives the next child; WriteElement descends into the new node and
            // CloseElement climbs back to the parent.
            Internal::XmlWriteNode* m_xmlCurrent = nullptr;
            // Holds the whole XML or JSON text, which is parsed in place. Names and values of the
            // parsed elements point into it, so it must not be resized or reassigned during a
            // load.
            VQStd::vector<char> m_readBuffer;
            Internal::XmlReadDocument m_xmlRead;
            // The element read last, or its parent once the last sibling has been passed.
            Internal::XmlReadNode* m_xmlNode = nullptr;

            // JSON
            rapidjson::MemoryPoolAllocator<> m_jsonAllocator;
            // Used in both directions: the parsed input when reading, the tree under construction
            // when writing. Its memory comes from m_jsonAllocator.
            rapidjson::Document m_jsonDocument;
            // Bottom entry: the array of root objects. Two more entries are pushed per open
            // element, its object and the array of its children.
            VQStd::vector<rapidjson::Value> m_jsonValueStack;
            // One position per level being read, above an entry for the document itself.
            VQStd::vector<JsonPosition> m_jsonReadStack;
        };

        // Writing

        bool ObjectStreamImpl::StartWrite()
        {
            // Set before the header is written, so Create has to clear it again when StartWrite
            // fails.
            m_flags |= OpenedForWrite;
            m_locale.ActivatePlatform();
            switch (m_type)
            {
            case StreamBinary:
            {
                // A zero byte marks the binary encoding and is followed by the version in four
                // bytes, most significant first; version 3 would give 00 00 00 00 03. StartRead
                // tells it from '<' and '{' by that first byte.
                u8 header[5] = { 0 };
                WriteU32BE(header + 1, m_version);
                return m_stream->Write(sizeof(header), header) == sizeof(header);
            }
            case StreamXml:
                m_xmlRoot = std::make_unique<Internal::XmlWriteNode>("ObjectStream", nullptr);
                m_xmlRoot->m_attributes.emplace_back("version", Format("%d", static_cast<int>(m_version)));
                m_xmlCurrent = m_xmlRoot.get();
                return true;
            case StreamJson:
                m_jsonDocument.SetObject();
                m_jsonDocument.AddMember("name", "ObjectStream", m_jsonAllocator);
                m_jsonDocument.AddMember("version", m_version, m_jsonAllocator);
                // The root array is kept apart from the document and added to it by Finalize once
                // the roots are complete.
                m_jsonValueStack.emplace_back(rapidjson::kArrayType);
                return true;
            }
            return false;
        }

        // Writes one root object by letting the serialize context walk it and call back for the
        // elements. Call it between Create and Finalize, once per root.
        bool ObjectStreamImpl::WriteClass(const void* classPtr, const Uuid& classId, const ClassData* classData)
        {
            // Errors are counted per call, so the result speaks for this object alone and not for
            // roots written earlier.
            m_errorHandler.Reset();
            const char* className = classData && classData->m_name ? classData->m_name : "";
            if (!classData)
            {
                if (const ClassData* found = m_sc->FindClassData(classId))
                {
                    className = OrText(found->m_name, "");
                }
            }
            // Kept for the message of an unmatched end callback. It points into the class data, or
            // at an empty literal when the class is unknown.
            m_writingClassName = className;
            Serialize::EnumerateInstanceCallContext callContext(
                m_beginCB, m_endCB, m_sc, SerializeContext::ENUM_ACCESS_FOR_READ, &m_errorHandler);
            m_sc->EnumerateInstanceConst(&callContext, classPtr, classId, classData, nullptr);
            return m_errorHandler.GetErrorCount() == 0;
        }

        // Writes the header and value of one element and leaves it open for its children;
        // CloseElement ends it. A false result means that nothing was opened, and the begin
        // callback records this for the end callback.
        bool ObjectStreamImpl::WriteElement(const void* objectPtr, const ClassData* classData, const ClassElement* classElement)
        {
            if (!classData)
            {
                VQ_Assert(false, "We were handed a non-serializable object. This should never happen!");
                return false;
            }
            // The class can decline to save an object; the element is then left out without an
            // error.
            if (classData->m_doSave && !classData->m_doSave(objectPtr))
            {
                return false;
            }

            const Attribute* writeOverride = nullptr;
            // The first matching attribute decides, later ones of the same kind are not looked at.
            for (const AttributeSharedPair& attribute : classData->m_attributes)
            {
                if (static_cast<u32>(attribute.first) == SerializeContextAttributes::ObjectStreamWriteElementOverride)
                {
                    writeOverride = attribute.second.get();
                    break;
                }
            }
            if (writeOverride)
            {
                using Response = ObjectStreamWriteOverrideResponse;
                using OverrideFunction =
                    AttributeFunction<Response(Serialize::EnumerateInstanceCallContext&, const void*, const ClassData&, const ClassElement*)>;
                // The override gets a context with the same two callbacks, so elements it writes
                // itself go through m_writtenStack and land below the element that is open now.
                Serialize::EnumerateInstanceCallContext callContext(
                    m_beginCB, m_endCB, m_sc, SerializeContext::ENUM_ACCESS_FOR_READ, &m_errorHandler);
                bool invoked = false;
                Response response = Response::FallBack;
                auto* attribute = const_cast<Attribute*>(writeOverride);
                // The attribute holds either a fixed response or a function to call. The type
                // query gives null for a kind that does not match, so both are tried in turn.
                if (auto* fixed = static_cast<AttributeData<Response>*>(attribute->RTTI_AddressOf(AttributeData<Response>::TYPEINFO_Uuid())))
                {
                    response = fixed->Get(nullptr);
                    invoked = true;
                }
                else if (auto* function = static_cast<OverrideFunction*>(attribute->RTTI_AddressOf(OverrideFunction::TYPEINFO_Uuid())))
                {
                    response = function->Invoke(nullptr, callContext, objectPtr, *classData, classElement);
                    invoked = true;
                }
                if (invoked)
                {
                    switch (response)
                    {
                    case Response::Completed:
                        // The override has dealt with the object itself. Returning false keeps the
                        // normal header from being written as well.
                        return false;
                    // Leaves the switch and writes the element in the normal way below.
                    case Response::FallBack:
                        break;
                    case Response::Aborted:
                        // The reported error makes WriteClass return false for this root, while
                        // the rest of the object can still be written.
                        ReportError(Format("ObjectStream Write Element Override callback has aborted the write for class data %s",
                            OrText(classData->m_name, "")));
                        return false;
                    default:
                        VQ_Error("Serialize", false, "Invalid Response %d returned from the ObjectStream Write Element Override callback",
                            static_cast<int>(response));
                        return false;
                    }
                }
                else
                {
                    // The error is recorded, but the element is still written in the normal way.
                    ReportError(Format("Unable to invoke ObjectStream Write Element Override for class element %s of class data %s",
                        classElement ? OrText(classElement->m_name, "") : "", OrText(classData->m_name, "")));
                }
            }

            const char* fieldName = classElement ? classElement->m_name : nullptr;
            // An empty name is treated like a missing one, so the text formats get no empty
            // "field" entry.
            if (fieldName && !*fieldName)
            {
                fieldName = nullptr;
            }
            const u32 nameCrc = classElement ? classElement->m_nameCrc : 0;
            const unsigned int version = classData->m_version;
            const bool hasValue = classData->m_serializer != nullptr;
            const bool binary = m_type == StreamBinary;

            std::size_t valueSize = 0;
            if (hasValue)
            {
                m_valueBuffer.clear();
                m_valueStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                // Binary streams store the value most significant byte first. For the text formats
                // the value is saved in native order, as DataToText below is told to expect.
                valueSize = classData->m_serializer->Save(objectPtr, m_valueStream, binary);
                // Guards the writes below, which take valueSize bytes from the buffer, against a
                // serializer that reports more than it wrote.
                if (valueSize > m_valueBuffer.size())
                {
                    valueSize = m_valueBuffer.size();
                }
            }

            switch (m_type)
            {
            case StreamBinary:
            {
                // The version has a single byte in the binary header. A class at version 256 is
                // therefore reported and left out, not stored as version 0.
                if (version > 0xFF)
                {
                    VQ_Assert(false, "element.version is too high for the current binary format!");
                    ReportError(Format("Element of class %s has version %u, which the binary format cannot store; it is left out.",
                        OrText(classData->m_name, ""), version));
                    return false;
                }
                // The size field has at most four bytes, so a larger value cannot be described and
                // the element is refused before a byte is written.
                if (static_cast<unsigned long long>(valueSize) > 0xFFFFFFFFull)
                {
                    VQ_Assert(false, "We don't have enough bits to store a value size of %llu", static_cast<unsigned long long>(valueSize));
                    ReportError(Format("Value of class %s is too large for the binary format; it is left out.", OrText(classData->m_name, "")));
                    return false;
                }
                // Largest header: tag, name checksum, version, type id and a four-byte size, 26
                // bytes in total. The tag is filled in last, when its flags are known.
                u8 header[1 + 4 + 1 + 16 + 4];
                std::size_t length = 1;
                u8 tag = BinaryFlagElementHeader;
                if (nameCrc != 0)
                {
                    tag |= BinaryFlagHasName;
                    WriteU32BE(header + length, nameCrc);
                    length += 4;
                }
                // Version 0 is not stored; the reader starts from 0 when the flag is missing.
                if (version != 0)
                {
                    tag |= BinaryFlagHasVersion;
                    header[length++] = static_cast<u8>(version);
                }
                // The type id is copied as raw bytes in the order they are held, with no swapping,
                // and the reader copies it back the same way.
                std::memcpy(header + length, classData->m_typeId.m_data, 16);
                length += 16;
                if (hasValue)
                {
                    // Set for an empty value too, with a size of 0 in the low bits.
                    tag |= BinaryFlagHasValue;
                    if (valueSize < 8)
                    {
                        tag |= static_cast<u8>(valueSize);
                    }
                    else
                    {
                        // The low bits now count size bytes: a size of 200 takes one, 300 takes
                        // two (0x01 0x2C) and 70000 takes four (0x00 0x01 0x11 0x70).
                        tag |= BinaryFlagExtraSizeField;
                        const u32 size = static_cast<u32>(valueSize);
                        if (valueSize <= 0xFF)
                        {
                            tag |= 1;
                            header[length++] = static_cast<u8>(size);
                        }
                        else if (valueSize <= 0xFFFF)
                        {
                            tag |= 2;
                            header[length++] = static_cast<u8>(size >> 8);
                            header[length++] = static_cast<u8>(size);
                        }
                        else
                        {
                            tag |= 4;
                            WriteU32BE(header + length, size);
                            length += 4;
                        }
                    }
                }
                header[0] = tag;
                m_stream->Write(length, header);
                if (valueSize > 0)
                {
                    m_stream->Write(valueSize, m_valueBuffer.data());
                }
                break;
            }
            case StreamXml:
            {
                auto node = std::make_unique<Internal::XmlWriteNode>("Class", m_xmlCurrent);
                // The class name is written for people and as a fallback. When a field name exists
                // too, ReadXmlElement lets the field win.
                node->m_attributes.emplace_back("name", OrText(classData->m_name, ""));
                if (fieldName)
                {
                    node->m_attributes.emplace_back("field", fieldName);
                }
                if (hasValue)
                {
                    // The value passes through two buffers: Save filled the first, and DataToText
                    // turns it into text in the second. Both streams are rewound because they are
                    // reused from element to element.
                    m_valueStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                    m_textBuffer.clear();
                    m_textStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                    classData->m_serializer->DataToText(m_valueStream, m_textStream, false);
                    node->m_attributes.emplace_back("value", VQStd::string(m_textBuffer.begin(), m_textBuffer.end()));
                }
                if (version != 0)
                {
                    node->m_attributes.emplace_back("version", Format("%u", version));
                }
                node->m_attributes.emplace_back("type", IdText(classData->m_typeId));
                Internal::XmlWriteNode* raw = node.get();
                m_xmlCurrent->m_children.push_back(std::move(node));
                // Children written from now on go below this node until CloseElement moves back to
                // the parent. The raw pointer stays valid because the parent owns the node through
                // a unique_ptr.
                m_xmlCurrent = raw;
                break;
            }
            case StreamJson:
            {
                rapidjson::Value object(rapidjson::kObjectType);
                if (fieldName)
                {
                    // The text is copied into the allocator, so the document does not depend on
                    // the lifetime of the name.
                    object.AddMember("field", rapidjson::Value(fieldName, m_jsonAllocator), m_jsonAllocator);
                }
                object.AddMember("typeName", rapidjson::Value(OrText(classData->m_name, ""), m_jsonAllocator), m_jsonAllocator);
                const VQStd::string idText = IdText(classData->m_typeId);
                object.AddMember("typeId", rapidjson::Value(idText.c_str(), m_jsonAllocator), m_jsonAllocator);
                if (version != 0)
                {
                    object.AddMember("version", version, m_jsonAllocator);
                }
                if (hasValue)
                {
                    m_valueStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                    m_textBuffer.clear();
                    m_textStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                    classData->m_serializer->DataToText(m_valueStream, m_textStream, false);
                    // Built from pointer and length, so the value text needs no terminator. It is
                    // copied into the allocator because m_textBuffer is reused for the next
                    // element.
                    rapidjson::Value text(reinterpret_cast<const char*>(m_textBuffer.data()),
                        static_cast<rapidjson::SizeType>(m_textBuffer.size()), m_jsonAllocator);
                    object.AddMember("value", text, m_jsonAllocator);
                }
                // The object goes first and its array of children on top. For a first root the
                // stack grows from [roots] to [roots, object, children].
                m_jsonValueStack.push_back(std::move(object));
                m_jsonValueStack.emplace_back(rapidjson::kArrayType);
                break;
            }
            }
            return true;
        }

        // Ends the element opened last. Calls must mirror the successful WriteElement calls, since
        // none of the formats checks which element is being closed.
        void ObjectStreamImpl::CloseElement()
        {
            switch (m_type)
            {
            case StreamBinary:
            {
                // A zero tag byte ends the list of children in the binary format.
                const u8 end = 0;
                m_stream->Write(1, &end);
                break;
            }
            case StreamXml:
                // The root node has no parent and stays current, so an extra close cannot climb
                // above it.
                if (m_xmlCurrent && m_xmlCurrent->m_parent)
                {
                    m_xmlCurrent = m_xmlCurrent->m_parent;
                }
                break;
            case StreamJson:
            {
                // Closing needs three entries: the parent's array, the object and its children.
                // For [roots, object, children] the object takes the children and is appended to
                // roots, which leaves [roots].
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
                // An element without children gets no "Objects" entry; the reader takes a missing
                // entry as no children.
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

        // Writes what is still held back, releases the locale and deletes the stream object. The
        // pointer from Create must not be used afterwards, whatever the result.
        bool ObjectStreamImpl::Finalize()
        {
            bool result = true;
            // A stream whose header failed has this flag cleared by Create and is just disposed
            // of.
            if (m_flags & OpenedForWrite)
            {
                switch (m_type)
                {
                case StreamJson:
                {
                    VQ_Assert(m_jsonValueStack.size() == 1, "We should have only the root objects array value!");
                    // Without roots the "Objects" entry is left out, which StartRead accepts as a
                    // valid empty stream.
                    if (!m_jsonValueStack.empty() && m_jsonValueStack.front().IsArray() && !m_jsonValueStack.front().Empty())
                    {
                        m_jsonDocument.AddMember("Objects", m_jsonValueStack.front(), m_jsonAllocator);
                    }
                    m_jsonValueStack.clear();
                    {
                        IO::RapidJSONStreamWriter output(m_stream);
                        rapidjson::PrettyWriter<IO::RapidJSONStreamWriter> writer(output);
                        m_jsonDocument.Accept(writer);
                    }
                    m_jsonDocument.SetNull();
                    break;
                }
                case StreamBinary:
                {
                    // Ends the list of root elements, as the same byte ends a list of children.
                    const u8 end = 0;
                    m_stream->Write(1, &end);
                    break;
                }
                case StreamXml:
                {
                    // The XML tree was built in memory, so this is the first time its text reaches
                    // the stream. Write failures are counted and turn the result false.
                    Internal::XmlStreamWriter writer(m_stream);
                    Internal::PrintXml(*m_xmlRoot, writer);
                    writer.Flush();
                    result = writer.GetFailureCount() == 0;
                    m_xmlRoot.reset();
                    break;
                }
                }
            }
            // Done before the deletion so that the thread has its earlier locale back as soon as
            // writing is over.
            m_locale.DeactivatePlatform();
            delete this;
            return result;
        }

        // Reading

        void ObjectStreamImpl::Abort(const VQStd::string& message)
        {
            if (!m_aborted)
            {
                // Only the first fault is reported; later ones follow from it as the loops unwind.
                ReportError(message);
            }
            m_aborted = true;
        }

        // True only for a complete read, so a short read counts as a failure like an empty one.
        bool ObjectStreamImpl::ReadBytes(void* out, std::size_t size)
        {
            return m_stream->Read(size, out) == size;
        }

        // Detects the encoding by the first byte, parses XML and JSON text completely, checks the
        // stream version and then loads the root elements. Binary input is read element by element
        // during LoadClass instead.
        bool ObjectStreamImpl::StartRead()
        {
            m_locale.ActivatePlatform();
            const IO::SizeType length = m_stream->GetLength();
            char tag = 0;
            if (!ReadBytes(&tag, 1))
            {
                ReportError("Failed to read type tag from stream. Load aborted!");
                return false;
            }
            const char* encoding = "binary";
            if (tag == '{' || tag == '<')
            {
                const IO::SizeType cur = m_stream->GetCurPos();
                const std::size_t rest = length > cur ? static_cast<std::size_t>(length - cur) : 0;
                // One byte for the tag already read and one for the terminator. For a 100-byte
                // text, rest is 99 and the buffer has 101 bytes: the tag at 0, the rest at 1 to 99
                // and the terminator at 100.
                m_readBuffer.assign(rest + 2, 0);
                m_readBuffer[0] = tag;
                const std::size_t got = m_stream->Read(rest, m_readBuffer.data() + 1);
                // The terminator follows the bytes really read, so a short read still leaves a
                // properly ended text for the in-place parsers.
                m_readBuffer[got + 1] = 0;
            }
            if (tag == '{')
            {
                encoding = "JSON";
                m_type = StreamJson;
                // The iterative parser keeps deep nesting off the call stack; LoadClass enforces
                // the depth limit later. Text behind the root object is ignored.
                m_jsonDocument.ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(m_readBuffer.data());
                if (m_jsonDocument.HasParseError())
                {
                    VQ_Error("Serialize", false, "JSON parse error: %s (%u)", rapidjson::GetParseError_En(m_jsonDocument.GetParseError()),
                        static_cast<unsigned int>(m_jsonDocument.GetErrorOffset()));
                    return false;
                }
                VQ_Assert(m_jsonDocument.IsObject(), "We should have one root object");
                if (!m_jsonDocument.IsObject())
                {
                    return false;
                }
                auto version = m_jsonDocument.FindMember("version");
                if (version != m_jsonDocument.MemberEnd() && version->value.IsUint())
                {
                    m_version = version->value.GetUint();
                }
                // A document without "Objects" has nothing to load and counts as a success.
                if (!m_jsonDocument.HasMember("Objects"))
                {
                    return true;
                }
                // The document acts as the parent of the roots. ReadJsonElement finds their array
                // in its "Objects" entry when asked for the first child.
                m_jsonReadStack.push_back(JsonPosition{ nullptr, 0, &m_jsonDocument });
            }
            else if (tag == '<')
            {
                encoding = "XML";
                m_type = StreamXml;
                VQStd::string parseError;
                // The outer tag is not an element of its own, so the text may nest one level
                // deeper than the elements.
                if (!Internal::ParseXmlInPlace(m_xmlRead, m_readBuffer.data(), MaxElementDepth + 1, parseError))
                {
                    // The parser can fail without a text of its own; a general message is reported
                    // then.
                    if (!parseError.empty())
                    {
                        VQ_Error("Serialize", false, "XML parse error: %s", parseError.c_str());
                        ReportError("ObjectStream XML parse error.");
                    }
                    else
                    {
                        ReportError("ObjectStream XML is malformed.");
                    }
                    return false;
                }
                // Points at the outer node, whose children are the root elements. LoadClass starts
                // with a first-child read and so steps down from here.
                m_xmlNode = Internal::XmlFirstNode(m_xmlRead);
                if (!m_xmlNode)
                {
                    ReportError("ObjectStream XML is malformed.");
                    return false;
                }
                if (const char* version = Internal::XmlAttribute(m_xmlNode, "version"))
                {
                    unsigned int value = 0;
                    if (std::sscanf(version, "%u", &value) == 1)
                    {
                        m_version = value;
                    }
                }
            }
            else if (tag == 0)
            {
                m_type = StreamBinary;
                u8 version[4];
                if (!ReadBytes(version, 4))
                {
                    ReportError("Failed to read the binary object stream version. Load aborted!");
                    return false;
                }
                m_version = ReadBE(version, 4);
            }
            else
            {
                ReportError("Unknown stream tag (first byte): '\\0' binary, '<' xml or '{' json!");
                return false;
            }

            // Older versions are accepted, and version 2 gets special handling in the readers
            // below. A newer version is refused because its layout is unknown here.
            if (m_version > FormatVersion)
            {
                ReportError(Format("ObjectStream %s load error: Stream is a newer version than object stream supports. ObjectStream version: %u, load stream version: %u",
                    encoding, FormatVersion, m_version));
                return false;
            }
            // An empty node without class data tells LoadClass to take the elements from the
            // stream.
            DataElementNode node;
            const bool result = LoadClass(node, nullptr, nullptr, m_filterDesc.m_flags, 0);
            // A structural fault fails the load even where the loop that met it ended in the
            // normal way.
            return result && !m_aborted;
        }

        // Reads tag, name checksum, version and type id, in the order WriteElement stores them.
        // The tag is passed back because ReadElement needs its size bits. False means the end of a
        // level or a fault; m_aborted tells them apart.
        bool ObjectStreamImpl::ReadBinaryHeader(DataElement& element, u8& tag)
        {
            tag = 0;
            // Running out of data between elements counts as the end of the level, so a binary
            // stream may lack its closing markers.
            if (m_stream->GetCurPos() >= m_stream->GetLength())
            {
                return false;
            }
            if (!ReadBytes(&tag, 1))
            {
                VQ_Assert(false, "Failed trying to read binary element tag!");
                Abort("The binary object stream ends inside an element. Load aborted!");
                return false;
            }
            // The end marker of the current level is used up here, so the parent goes on behind
            // it.
            if (tag == 0)
            {
                return false;
            }
            u8 bytes[16];
            if (tag & BinaryFlagHasName)
            {
                if (!ReadBytes(bytes, 4))
                {
                    VQ_Assert(false, "Failed trying to read binary element nameCrc!");
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return false;
                }
                element.m_nameCrc = ReadBE(bytes, 4);
            }
            if (tag & BinaryFlagHasVersion)
            {
                if (!ReadBytes(bytes, 1))
                {
                    VQ_Assert(false, "Failed trying to read binary element version!");
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return false;
                }
                element.m_version = bytes[0];
            }
            if (!ReadBytes(element.m_id.m_data, 16))
            {
                VQ_Assert(false, "Failed trying to read binary element uuid!");
                Abort("The binary object stream ends inside an element. Load aborted!");
                return false;
            }
            // Version 2 streams carry a second type id. It is read over the first one, so the
            // second identifies the element.
            if (m_version == 2)
            {
                if (!ReadBytes(element.m_id.m_data, 16))
                {
                    VQ_Assert(false, "Failed trying to read binary class element uuid");
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return false;
                }
            }
            element.m_dataType = DataElement::DT_BINARY_BE;
            return true;
        }

        // Moves to the first child or the next sibling and takes the element from its attributes.
        // The text pointers refer to m_readBuffer and stay valid during the load.
        bool ObjectStreamImpl::ReadXmlElement(DataElement& element, bool firstChild, const char*& valueText)
        {
            if (!m_xmlNode)
            {
                VQ_Assert(false, "There are no more nodes to read!");
                return false;
            }
            if (firstChild)
            {
                Internal::XmlReadNode* child = Internal::XmlFirstChild(m_xmlNode);
                if (!child)
                {
                    // The position stays on the childless node, so the parent's loop can go on to
                    // its next sibling.
                    return false;
                }
                m_xmlNode = child;
            }
            else
            {
                Internal::XmlReadNode* sibling = Internal::XmlNextSibling(m_xmlNode);
                if (!sibling)
                {
                    Internal::XmlReadNode* parent = Internal::XmlParent(m_xmlNode);
                    VQ_Assert(parent != nullptr, "We should always have a parent!");
                    // The level is finished. Stepping back to the parent lets the caller ask for
                    // the parent's next sibling.
                    m_xmlNode = parent;
                    return false;
                }
                m_xmlNode = sibling;
            }
            bool named = false;
            const char* typeText = nullptr;
            const char* specializationText = nullptr;
            Internal::XmlForEachAttribute(m_xmlNode,
                [&](const char* name, const char* value)
                {
                    // The field name wins in either order. With name="int" field="Count" the first
                    // value is replaced; with field first, "name" finds named set and is ignored.
                    // A root without a field keeps its class name.
                    if (std::strcmp(name, "field") == 0)
                    {
                        element.m_name = value;
                        named = true;
                    }
                    else if (std::strcmp(name, "name") == 0)
                    {
                        if (!named)
                        {
                            element.m_name = value;
                            named = true;
                        }
                    }
                    else if (std::strcmp(name, "type") == 0)
                    {
                        typeText = value;
                        // In version 2 a specialization counts only when it comes after the type
                        // attribute, because a type attribute clears it.
                        specializationText = nullptr;
                    }
                    else if (std::strcmp(name, "specializationTypeId") == 0 && m_version == 2)
                    {
                        specializationText = value;
                    }
                    else if (std::strcmp(name, "version") == 0)
                    {
                        unsigned int version = 0;
                        if (std::sscanf(value, "%u", &version) == 1)
                        {
                            element.m_version = version;
                        }
                    }
                    else if (std::strcmp(name, "value") == 0)
                    {
                        valueText = value;
                    }
                });
            const char* idText = specializationText ? specializationText : typeText;
            // Without a type attribute the id keeps the value ReadElement gave it, and the class
            // lookup decides what becomes of the element.
            if (idText)
            {
                element.m_id = Uuid::CreateString(idText);
            }
            element.m_nameCrc = Serialize::NameCrc(element.m_name);
            element.m_dataType = DataElement::DT_TEXT;
            return true;
        }

        // Works like ReadXmlElement on the stack of JSON positions: a first-child read pushes the
        // "Objects" array of the current entry, and the end of an array pops it. Entries of the
        // wrong JSON type abort the load.
        bool ObjectStreamImpl::ReadJsonElement(DataElement& element, bool firstChild, const char*& valueText, std::size_t& valueLength)
        {
            if (m_jsonReadStack.empty())
            {
                return false;
            }
            if (firstChild)
            {
                const rapidjson::Value* current = m_jsonReadStack.back().m_current;
                if (!current || !current->IsObject())
                {
                    return false;
                }
                auto objects = current->FindMember("Objects");
                if (objects == current->MemberEnd())
                {
                    return false;
                }
                // A missing or empty array means no children and pushes nothing, so there is
                // nothing to pop later either. Another type is a structural fault.
                if (!objects->value.IsArray())
                {
                    Abort("ObjectStream JSON load error: \"Objects\" must be an array. Load aborted!");
                    return false;
                }
                if (objects->value.Empty())
                {
                    return false;
                }
                m_jsonReadStack.push_back(JsonPosition{ &objects->value, 0, &objects->value[0] });
            }
            else
            {
                JsonPosition& top = m_jsonReadStack.back();
                // Ends the level at the last entry: in an array of 2, index 0 moves on to 1, and
                // at index 1 the test 2 >= 2 pops the level.
                if (!top.m_array || top.m_index + 1 >= top.m_array->Size())
                {
                    m_jsonReadStack.pop_back();
                    return false;
                }
                ++top.m_index;
                top.m_current = &(*top.m_array)[top.m_index];
            }
            const rapidjson::Value& object = *m_jsonReadStack.back().m_current;
            if (!object.IsObject())
            {
                Abort("ObjectStream JSON load error: every element must be an object. Load aborted!");
                return false;
            }
            auto typeId = object.FindMember("typeId");
            if (typeId == object.MemberEnd() || !typeId->value.IsString())
            {
                VQ_Error("Serialization", false, "All objects should have a typeId, loading aborted!");
                // Ends the load like Abort does, but the message goes to the log and not to the
                // error handler.
                m_aborted = true;
                return false;
            }
            element.m_id = Uuid::CreateString(std::string_view(typeId->value.GetString(), typeId->value.GetStringLength()));
            // In version 2 the specialized id replaces the plain one when it is present.
            if (m_version == 2)
            {
                auto specialization = object.FindMember("specializationTypeId");
                if (specialization != object.MemberEnd() && specialization->value.IsString())
                {
                    element.m_id = Uuid::CreateString(
                        std::string_view(specialization->value.GetString(), specialization->value.GetStringLength()));
                }
            }
            auto field = object.FindMember("field");
            if (field != object.MemberEnd())
            {
                if (!field->value.IsString())
                {
                    Abort("ObjectStream JSON load error: \"field\" must be a string. Load aborted!");
                    return false;
                }
                // Points into the parsed text. An element without "field" keeps a null name and a
                // checksum of 0.
                element.m_name = field->value.GetString();
                element.m_nameCrc = Serialize::NameCrc(element.m_name);
            }
            auto version = object.FindMember("version");
            if (version != object.MemberEnd())
            {
                if (!version->value.IsUint())
                {
                    Abort("ObjectStream JSON load error: \"version\" must be an unsigned integer. Load aborted!");
                    return false;
                }
                element.m_version = version->value.GetUint();
            }
            auto value = object.FindMember("value");
            if (value != object.MemberEnd())
            {
                if (!value->value.IsString())
                {
                    Abort("ObjectStream JSON load error: \"value\" must be a string. Load aborted!");
                    return false;
                }
                valueText = value->value.GetString();
                // The length comes from the parser; XML values are measured with strlen instead.
                valueLength = value->value.GetStringLength();
            }
            element.m_dataType = DataElement::DT_TEXT;
            return true;
        }

        // Reads one element in three steps: header, class lookup, value. False means that the
        // level has ended or the load was aborted. A true result can still leave classData null,
        // and the caller decides what happens with an unknown class.
        bool ObjectStreamImpl::ReadElement(
            const ClassData*& classData, DataElement& element, const ClassData* parentClassData, bool firstChild, bool rootLevel)
        {
            classData = nullptr;
            element.m_name = nullptr;
            element.m_nameCrc = 0;
            element.m_version = 0;
            element.m_dataSize = 0;
            element.m_id = Uuid();
            element.m_buffer.clear();
            element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            // Points the element at its own byte stream, which works on m_buffer; the value below
            // is placed there.
            element.m_stream = &element.m_byteStream;
            if (m_aborted)
            {
                return false;
            }

            u8 tag = 0;
            const char* valueText = nullptr;
            std::size_t valueLength = 0;
            switch (m_type)
            {
            case StreamBinary:
                if (!ReadBinaryHeader(element, tag))
                {
                    return false;
                }
                break;
            case StreamXml:
                if (!ReadXmlElement(element, firstChild, valueText))
                {
                    return false;
                }
                if (valueText)
                {
                    valueLength = std::strlen(valueText);
                }
                break;
            case StreamJson:
                if (!ReadJsonElement(element, firstChild, valueText, valueLength))
                {
                    return false;
                }
                break;
            }

            // Container entries of version 2 may carry the id of a generic type. When the entry's
            // class info says that it can store that type, the id of its specialization is used
            // instead.
            if (m_version == 2 && parentClassData && parentClassData->m_container)
            {
                const ClassElement* entry = parentClassData->m_container->GetElementByNameCrc(element.m_nameCrc);
                if (entry && entry->m_genericClassInfo && entry->m_genericClassInfo->CanStoreType(element.m_id))
                {
                    element.m_id = entry->m_genericClassInfo->GetSpecializedTypeId();
                }
            }

            classData = m_sc->FindClassData(element.m_id, parentClassData, element.m_nameCrc);
            if (classData)
            {
                // Ids are brought to the specialized form, so that the comparisons with member
                // types in LoadClass work on one kind of id.
                if (GenericClassInfo* genericInfo = m_sc->FindGenericClassInfo(classData->m_typeId))
                {
                    element.m_id = genericInfo->GetSpecializedTypeId();
                }
            }
            else if (rootLevel && m_inplaceCB)
            {
                m_inplaceCB(nullptr, &classData, element.m_id, m_sc);
            }

            if (m_type == StreamBinary)
            {
                std::size_t size = 0;
                if (tag & BinaryFlagHasValue)
                {
                    const std::size_t low = tag & BinaryValueSizeMask;
                    if (tag & BinaryFlagExtraSizeField)
                    {
                        // The writer uses 1, 2 or 4 size bytes. Another count is refused, which
                        // also keeps the read within the four-byte array.
                        if (low != 1 && low != 2 && low != 4)
                        {
                            VQ_Assert(false, "Invalid number of bytes for value size field! (%llu)", static_cast<unsigned long long>(low));
                            Abort("Invalid value size field in binary object stream. Load aborted!");
                            return false;
                        }
                        u8 sizeBytes[4];
                        if (!ReadBytes(sizeBytes, low))
                        {
                            VQ_Assert(false, "Failed trying to read extra size field!");
                            Abort("The binary object stream ends inside an element. Load aborted!");
                            return false;
                        }
                        size = ReadBE(sizeBytes, low);
                    }
                    else
                    {
                        size = low;
                    }
                }
                if (size > 0)
                {
                    const IO::SizeType cur = m_stream->GetCurPos();
                    const IO::SizeType length = m_stream->GetLength();
                    // Compared with what is left before the buffer grows: a size field of
                    // 0xFFFFFFFF with 10 bytes left aborts without allocating. Subtracting instead
                    // of adding avoids an overflow in the test.
                    if (cur > length || size > length - cur)
                    {
                        VQ_Assert(false, "Failed trying to read binary element value!");
                        Abort("The binary object stream ends inside an element value. Load aborted!");
                        return false;
                    }
                    element.m_buffer.resize(size);
                    if (!ReadBytes(element.m_buffer.data(), size))
                    {
                        VQ_Assert(false, "Failed trying to read binary element value!");
                        Abort("The binary object stream ends inside an element value. Load aborted!");
                        return false;
                    }
                }
                element.m_dataSize = size;
            }
            else if (valueText)
            {
                // With a known serializer the text is turned into native binary data at once. For
                // unknown and deprecated classes it stays text, because no usable serializer is
                // known; LoadClass converts it if a converter assigns a new class.
                if (classData && !classData->IsDeprecated() && classData->m_serializer)
                {
                    const VQStd::string text(valueText, valueLength);
                    element.m_dataSize = classData->m_serializer->TextToData(text.c_str(), element.m_version, element.m_byteStream, false);
                    element.m_dataType = DataElement::DT_BINARY;
                }
                else
                {
                    element.m_byteStream.Write(valueLength, valueText);
                    element.m_dataSize = valueLength;
                    element.m_dataType = DataElement::DT_TEXT;
                }
                // The reported size may not exceed the bytes really held, and the buffer is cut to
                // that size so that both agree.
                element.m_dataSize = std::min<std::size_t>(element.m_dataSize, element.m_buffer.size());
                element.m_buffer.resize(element.m_dataSize);
            }
            // Leaves the stream at the start of the value for the one who reads it next.
            element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            return true;
        }

        // Skips the children and the end marker of an element whose own header and value were
        // read. Nested elements are counted, not decoded, so no recursion is needed.
        void ObjectStreamImpl::SkipElement()
        {
            if (m_type != StreamBinary || m_aborted)
            {
                return;
            }
            // Starts at 1 for the element itself. With one childless child the tags read are the
            // child's, 0 and 0, and the depth runs 1, 2, 1, 0.
            std::size_t depth = 1;
            while (depth > 0)
            {
                u8 tag = 0;
                if (!ReadBytes(&tag, 1))
                {
                    if (m_stream->GetCurPos() >= m_stream->GetLength())
                    {
                        return; // a stream may end without its closing markers
                    }
                    VQ_Assert(false, "Failed trying to read binary element tag!");
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return;
                }
                if (tag == 0)
                {
                    --depth;
                    continue;
                }
                ++depth;
                // Bytes between tag and size field: 16 for the type id, another 16 in version 2, 4
                // for the name and 1 for the version.
                IO::SizeType skip = 16;
                if (m_version == 2)
                {
                    skip += 16;
                }
                if (tag & BinaryFlagHasName)
                {
                    skip += 4;
                }
                if (tag & BinaryFlagHasVersion)
                {
                    skip += 1;
                }
                const IO::SizeType length = m_stream->GetLength();
                IO::SizeType cur = m_stream->GetCurPos();
                // Seeking reads nothing, so the end of the data is checked by hand before the
                // position moves.
                if (cur + skip > length)
                {
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return;
                }
                m_stream->Seek(static_cast<IO::OffsetType>(skip), IO::GenericStream::SeekMode::Current);
                IO::SizeType valueSize = 0;
                if (tag & BinaryFlagHasValue)
                {
                    const std::size_t low = tag & BinaryValueSizeMask;
                    if (tag & BinaryFlagExtraSizeField)
                    {
                        if (low != 1 && low != 2 && low != 4)
                        {
                            VQ_Assert(false, "Invalid number of bytes to skip! (%llu)", static_cast<unsigned long long>(low));
                            Abort("Invalid value size field in binary object stream. Load aborted!");
                            return;
                        }
                        u8 sizeBytes[4];
                        if (!ReadBytes(sizeBytes, low))
                        {
                            VQ_Assert(false, "Failed trying to read extra size field!");
                            Abort("The binary object stream ends inside an element. Load aborted!");
                            return;
                        }
                        valueSize = ReadBE(sizeBytes, low);
                    }
                    else
                    {
                        valueSize = low;
                    }
                }
                // Read again because the size bytes were consumed after the seek.
                cur = m_stream->GetCurPos();
                if (cur + valueSize > length)
                {
                    Abort("The binary object stream ends inside an element value. Load aborted!");
                    return;
                }
                m_stream->Seek(static_cast<IO::OffsetType>(valueSize), IO::GenericStream::SeekMode::Current);
            }
        }

        // Loads all elements of one level into the parent and calls itself for their children.
        // They come from the stream, or from node when it has class data, which is the case after
        // a conversion. An element that cannot be used is skipped with its children, and the loop
        // goes on with the next one.
        bool ObjectStreamImpl::LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth)
        {
            // Checked on entry, so the recursion ends at a fixed depth whatever the input
            // contains.
            if (depth >= MaxElementDepth)
            {
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return false;
            }
            bool result = true;
            // Tolerated problems turn the result false only under FilterStrict; otherwise they are
            // reported and loading goes on.
            auto clearInStrict = [&]()
            {
                if (flags & FilterStrict)
                {
                    result = false;
                }
            };
            // Taken once at the start, because the class data of the node is cleared at the end.
            const bool convertedMode = node.m_classData != nullptr;
            StorageAddressElement request;
            std::size_t subIndex = 0;
            bool firstChild = true;

            for (;;)
            {
                if (m_aborted)
                {
                    result = false;
                    break;
                }
                DataElement streamElement;
                DataElementNode convertNode;
                DataElement* element = nullptr;
                const ClassData* classData = nullptr;
                DataElementNode* childSource = nullptr; // supplies the children when they are not read from the stream
                // True while the stream still stands in front of the element's children. Leaving
                // the element early then needs a skip, or the next read would take a child for a
                // sibling.
                bool childrenPending = false; // binary children still unread in the stream

                if (convertedMode)
                {
                    if (subIndex >= node.m_subElements.size())
                    {
                        break;
                    }
                    DataElementNode& sub = node.m_subElements[subIndex++];
                    element = &sub.m_element;
                    classData = sub.m_classData;
                    childSource = &sub;
                }
                else
                {
                    // A null parent class marks the root level, where the in-place callback may
                    // supply a class for an unknown id.
                    if (!ReadElement(classData, streamElement, parentClassData, firstChild, parentClassData == nullptr))
                    {
                        break;
                    }
                    firstChild = false;
                    element = &streamElement;
                    childrenPending = true;
                }
                // Used on the paths that give up an element. It does nothing when the children
                // were already read by a conversion or came from a converted node.
                auto skip = [&]()
                {
                    if (childrenPending)
                    {
                        SkipElement();
                    }
                };

                // Deprecated classes
                if (!convertedMode && classData && classData->IsDeprecated())
                {
                    const ClassData* deprecated = classData;
                    // The element moves into a node because converters work on nodes; from here on
                    // element points at the moved copy.
                    convertNode.m_element = std::move(*element);
                    convertNode.m_classData = classData;
                    element = &convertNode.m_element;
                    const bool converted = ConvertOldVersion(convertNode, classData, depth);
                    // The conversion has read the whole subtree from the stream, even if it
                    // failed, so nothing may be skipped afterwards.
                    childrenPending = false;
                    // A deprecated class must be turned into another one. Without a converter the
                    // class stays the same and the element is dropped silently, which is how
                    // removed classes are left behind; with a converter it counts as an error.
                    if (!converted || !convertNode.m_classData || convertNode.m_classData == deprecated)
                    {
                        if (deprecated->m_converter)
                        {
                            ReportError(Format("Converter failed for element '%s'(0x%x) with deprecated class ID '%s'.  File %s",
                                OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(), FileName()));
                            clearInStrict();
                        }
                        continue;
                    }
                    classData = convertNode.m_classData;
                    // The children now come from the converted node, and as childSource is set the
                    // version conversion further down is not run again.
                    childSource = &convertNode;
                }

                // Unknown classes
                if (!classData)
                {
                    // The flag silences both the message and the strict failure; the data is
                    // dropped in either case.
                    if ((flags & FilterIgnoreUnknownClasses) == 0)
                    {
                        ReportError(Format("Element '%s'(0x%x) with class ID '%s' found in '%s' is not registered with the serializer!\n"
                                           "If this class was removed, consider using serializeContext->ClassDeprecate(...) to register classes as having been deprecated to avoid this error.  File %s\n",
                            OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(),
                            parentClassData ? OrText(parentClassData->m_name, "") : "ROOT", FileName()));
                        clearInStrict();
                    }
                    skip();
                    continue;
                }
                // Deprecated children without a converter remain in a converted tree. They are
                // dropped here, as the stream path drops them above.
                if (convertedMode && classData->IsDeprecated())
                {
                    continue;
                }

                // The member or container entry the element belongs to
                const ClassElement* classElement = nullptr;
                // Describes an entry that has no registered member. It lives for one turn of the
                // loop, so classElement must not be kept beyond it.
                ClassElement madeUpElement;
                if (parentClassData)
                {
                    if (parentClassData->m_container)
                    {
                        // The container describes the entry that would hold this element; a
                        // refusal discards the element and its children.
                        if (!parentClassData->m_container->GetElementFromDataElement(*element, madeUpElement))
                        {
                            VQ_Assert(false, "'%s'(0x%x) is not a valid element name for container type %s", OrText(element->m_name, "NULL"),
                                element->m_nameCrc, OrText(parentClassData->m_name, ""));
                            skip();
                            continue;
                        }
                        bool accepted = false;
                        // A container of pointers may hold derived objects, so a downcast is
                        // enough. Entries held by value need the same type. In both cases the
                        // entry's class can also accept the type by conversion.
                        if (madeUpElement.m_flags & ClassElement::FLG_POINTER)
                        {
                            accepted = m_sc->CanDowncast(element->m_id, madeUpElement.m_typeId, classData->m_azRtti, madeUpElement.m_azRtti);
                            if (!accepted)
                            {
                                const ClassData* entryClass = m_sc->FindClassData(madeUpElement.m_typeId, parentClassData, element->m_nameCrc);
                                accepted = entryClass && entryClass->CanConvertFromType(element->m_id, *m_sc);
                            }
                            if (!accepted)
                            {
                                ReportError(Format("Element of type %s cannot be added to container of pointers to type %s!  File %s",
                                    IdText(element->m_id).c_str(), IdText(madeUpElement.m_typeId).c_str(), FileName()));
                            }
                        }
                        else
                        {
                            accepted = element->m_id == madeUpElement.m_typeId;
                            if (!accepted)
                            {
                                const ClassData* entryClass = m_sc->FindClassData(madeUpElement.m_typeId, parentClassData, 0);
                                accepted = entryClass && entryClass->CanConvertFromType(element->m_id, *m_sc);
                            }
                            if (!accepted)
                            {
                                ReportError(Format("Element of type %s cannot be added to container of type %s!  File %s",
                                    IdText(element->m_id).c_str(), IdText(madeUpElement.m_typeId).c_str(), FileName()));
                            }
                        }
                        if (!accepted)
                        {
                            clearInStrict();
                            skip();
                            continue;
                        }
                        classElement = &madeUpElement;
                        // Also switches GetElementStorageAddress from member offsets to container
                        // slots for this element.
                        request.m_container = parentClassData->m_container;
                    }
                    else if (parentClassData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid() &&
                        element->m_nameCrc == DynamicSerializableField::DataElementCrc)
                    {
                        // The held object; the field's earlier content was released when the field began to load.
                        if (parentPtr)
                        {
                            static_cast<DynamicSerializableField*>(parentPtr)->m_typeId = classData->m_typeId;
                        }
                        madeUpElement.m_name = element->m_name;
                        madeUpElement.m_nameCrc = DynamicSerializableField::DataElementCrc;
                        madeUpElement.m_typeId = classData->m_typeId;
                        // Describes the held object as a pointer at offset 0 of the field. Its
                        // declared type is the type just read, so the storage step creates that
                        // class and puts its address there.
                        madeUpElement.m_offset = 0;
                        madeUpElement.m_dataSize = sizeof(void*);
                        madeUpElement.m_flags = ClassElement::FLG_POINTER;
                        madeUpElement.m_azRtti = classData->m_azRtti;
                        madeUpElement.m_genericClassInfo = m_sc->FindGenericClassInfo(classData->m_typeId);
                        classElement = &madeUpElement;
                    }
                    else
                    {
                        // Members are matched by the checksum of their name, since a binary stream
                        // does not contain the name itself.
                        for (const ClassElement& candidate : parentClassData->m_elements)
                        {
                            if (candidate.m_nameCrc == element->m_nameCrc)
                            {
                                classElement = &candidate;
                                break;
                            }
                        }
                        bool accepted = false;
                        if (classElement)
                        {
                            const ClassData* memberClass = m_sc->FindClassData(classElement->m_typeId, parentClassData, element->m_nameCrc);
                            if (classElement->m_flags & ClassElement::FLG_POINTER)
                            {
                                // A pointer member accepts derived classes, or a type that the
                                // member's class can convert from.
                                accepted = m_sc->CanDowncast(element->m_id, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti) ||
                                    (memberClass && memberClass->CanConvertFromType(element->m_id, *m_sc));
                                if (!accepted)
                                {
                                    ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s and cannot be downcasted to type %s.  File %s",
                                        OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(parentClassData->m_name, ""),
                                        IdText(element->m_id).c_str(), IdText(classElement->m_typeId).c_str(), FileName()));
                                    clearInStrict();
                                }
                            }
                            else
                            {
                                // A member held by value needs the exact type, unless its class
                                // can convert from the one in the stream.
                                accepted = element->m_id == classElement->m_typeId ||
                                    (memberClass && memberClass->CanConvertFromType(element->m_id, *m_sc));
                                if (!accepted)
                                {
                                    ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s but needs to be type %s.  File %s",
                                        OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(parentClassData->m_name, ""),
                                        IdText(element->m_id).c_str(), IdText(classElement->m_typeId).c_str(), FileName()));
                                    clearInStrict();
                                }
                            }
                        }
                        // Reached for unknown names as well as for wrong types; the latter have
                        // already been reported as errors above.
                        if (!accepted)
                        {
                            const VQStd::string message =
                                Format("Element '%s'(0x%x) of type %s is not registered as part of class '%s'. Data will be discarded.  File %s",
                                    OrText(element->m_name, "NULL"), element->m_nameCrc, IdText(element->m_id).c_str(),
                                    OrText(parentClassData->m_name, ""), FileName());
                            // Data of a removed member is normal for old files, so it is a warning
                            // unless the caller asked for strict loading.
                            if (flags & FilterStrict)
                            {
                                ReportError(message);
                                result = false;
                            }
                            else
                            {
                                m_errorHandler.ReportWarning(message.c_str());
                            }
                            skip();
                            continue;
                        }
                    }
                }

                // Elements written by older versions of the class
                if (!convertedMode && childSource == nullptr && element->m_version < classData->m_version && !classData->m_serializer)
                {
                    const ClassData* original = classData;
                    convertNode.m_element = std::move(*element);
                    convertNode.m_classData = classData;
                    element = &convertNode.m_element;
                    const bool converted = ConvertOldVersion(convertNode, classData, depth);
                    childrenPending = false;
                    // The member or container entry was matched against the original type above,
                    // so a version converter may change the contents but not the class.
                    if (converted && convertNode.m_classData == original)
                    {
                        childSource = &convertNode;
                    }
                    else
                    {
                        if (converted)
                        {
                            ReportError(Format("Converter changed element from type %s to type %s. Version converters cannot change the base type. "
                                               "Instead use DeprecateClass for the old Uuid, provide a converter, and use that converter to designate a new type/uuid.  File %s",
                                IdText(original->m_typeId).c_str(),
                                convertNode.m_classData ? IdText(convertNode.m_classData->m_typeId).c_str() : IdText(Uuid()).c_str(), FileName()));
                        }
                        else
                        {
                            // Dropping converted data silently would turn a lost element into a successful load.
                            ReportError(Format("Version converter failed for element '%s'(0x%x) of class '%s'; the element is discarded.  File %s",
                                OrText(element->m_name, "NULL"), element->m_nameCrc, OrText(original->m_name, ""), FileName()));
                        }
                        clearInStrict();
                        continue;
                    }
                }
                else if (element->m_version > classData->m_version && !classData->IsDeprecated())
                {
                    VQ_Warning("Serialization", false,
                        "Data element %s is version %u, but reflected field is version %u. Serializer will attempt to load, but forward-compatibility is not guaranteed.  File %s",
                        OrText(element->m_name, OrText(classData->m_name, "")), element->m_version, classData->m_version, FileName());
                }

                // Storage
                request.m_dataAddress = nullptr;
                // Cleared for each element so that nothing from the previous one is reused; the
                // container and the stored count stay.
                request.m_slotAddress = nullptr;
                request.m_createdRoot = false;
                const StorageAddressResult storage =
                    GetElementStorageAddress(request, classElement, *element, classData, parentPtr, flags, result);
                // The storage step has reported or asserted the reason. The children still have to
                // be passed over.
                if (storage != StorageAddressResult::Success)
                {
                    skip();
                    continue;
                }
                void* address = request.m_dataAddress;

                // Loading
                DbgStackEntry entry;
                entry.m_dataPtr = address;
                entry.m_uuid = element->m_id;
                entry.m_classData = classData;
                entry.m_elementName = element->m_name;
                entry.m_classElement = classElement;
                // Lets messages raised during loading name the element. It is popped at the end of
                // the turn, and nothing in between leaves the loop early.
                m_errorHandler.Push(entry);
                if (classData->m_eventHandler)
                {
                    // Called before the first change to the object; the matching OnWriteEnd
                    // follows after the children are loaded.
                    classData->m_eventHandler->OnWriteBegin(address);
                }
                if (classData->m_serializer)
                {
                    bool loaded = false;
                    if (address)
                    {
                        IO::ByteContainerStream::Container converted;
                        IO::ByteContainerStream convertedStream(&converted);
                        IO::GenericStream* valueStream = &element->m_byteStream;
                        // Text remains here when ReadElement had no usable serializer, for example
                        // for a deprecated class that a converter has since replaced. The current
                        // class turns it into binary data now.
                        if (element->m_dataType == DataElement::DT_TEXT)
                        {
                            const VQStd::string text(element->m_buffer.begin(), element->m_buffer.end());
                            classData->m_serializer->TextToData(text.c_str(), element->m_version, convertedStream, false);
                            convertedStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                            valueStream = &convertedStream;
                        }
                        else
                        {
                            element->m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                        }
                        // The last argument tells the byte order: values from a binary stream have
                        // the most significant byte first, values made from text are native.
                        loaded = classData->m_serializer->Load(
                            address, *valueStream, element->m_version, element->m_dataType == DataElement::DT_BINARY_BE);
                    }
                    if (!loaded)
                    {
                        ReportError(Format("Serializer failed for %s '%s'(0x%x).  File %s", OrText(classData->m_name, ""),
                            OrText(element->m_name, "NULL"), element->m_nameCrc, FileName()));
                        clearInStrict();
                    }
                }
                if (classData->m_container && address)
                {
                    // Emptied first, so the loaded elements replace the old contents instead of
                    // being added to them.
                    classData->m_container->ClearElements(address, m_sc);
                }
                if (address && classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
                {
                    // Releases the object held so far while the field still knows its type;
                    // loading the child overwrites m_typeId.
                    static_cast<DynamicSerializableField*>(address)->DestroyData(m_sc);
                }
                DataElementNode streamChildren;
                // Called for classes without children too: in a binary stream this call consumes
                // the element's end marker. A fresh node without class data means that the
                // children are read from the stream.
                const bool childResult =
                    LoadClass(childSource ? *childSource : streamChildren, classData, address, flags, depth + 1);
                result = childResult && result;
                childrenPending = false;

                if (request.m_container && parentPtr)
                {
                    // Stored after the children are loaded, so the container receives a complete
                    // element.
                    request.m_container->StoreElement(parentPtr, request.m_slotAddress);
                }
                else if (!parentPtr && !parentClassData && request.m_createdRoot && m_readyCB)
                {
                    // Hands a root object created here over to the caller. Objects loaded in place
                    // already belong to the caller and are not announced.
                    m_readyCB(address, classData->m_typeId, m_sc);
                }
                if (classData->m_eventHandler)
                {
                    // Runs after the children, so the handler sees the finished object, and
                    // OnLoaded comes after the write has ended.
                    classData->m_eventHandler->OnWriteEnd(address);
                    classData->m_eventHandler->OnLoaded(address);
                }
                m_errorHandler.Pop();
            }

            // The converted data has been used up; the node is left empty and without a class.
            node.m_classData = nullptr;
            while (!node.m_subElements.empty())
            {
                node.m_subElements.pop_back();
            }
            return result && !m_aborted;
        }

        // Finds or creates the memory an element is loaded into: an in-place or new root, a
        // container slot, a member, or a new object behind a pointer. On Success m_dataAddress is
        // set and, for members and container entries, m_slotAddress too.
        StorageAddressResult ObjectStreamImpl::GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
            const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result)
        {
            auto clearInStrict = [&]()
            {
                if (flags & FilterStrict)
                {
                    result = false;
                }
            };

            // No member description means a root element, since LoadClass sets one for everything
            // that has a parent class.
            if (!classElement)
            {
                void* rootAddress = nullptr;
                if (m_inplaceCB)
                {
                    m_inplaceCB(&rootAddress, nullptr, element.m_id, m_sc);
                }
                if (rootAddress)
                {
                    request.m_dataAddress = rootAddress;
                    return StorageAddressResult::Success;
                }
                // Without a callback nobody could take ownership, so the object is not even
                // created.
                if (!m_readyCB)
                {
                    ReportError(Format("Root element address is nullptr and a ClassReadyCB was not provided to the LoadBlocking call. Loading of the root element of type %s will halt. "
                                       "This is due to being unable to give ownership of the loaded element to the caller.This could be caused by the InplaceLoadInfoCB not being able to store the supplied type or there not being ",
                        IdText(element.m_id).c_str()));
                    clearInStrict();
                    return StorageAddressResult::RootRefused;
                }
                if (!classData->m_factory)
                {
                    VQ_Assert(false, "We are attempting to create '%s', but no constructor is provided!", OrText(classData->m_name, ""));
                    return StorageAddressResult::Error;
                }
                void* object = classData->m_factory->Create(classData->m_name);
                if (!object)
                {
                    VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(classData->m_name, ""),
                        IdText(classData->m_typeId).c_str());
                    return StorageAddressResult::Error;
                }
                request.m_dataAddress = object;
                request.m_createdRoot = true;
                return StorageAddressResult::Success;
            }

            // The parent itself has no memory, so there is no place for its members either.
            if (!parentPtr)
            {
                return StorageAddressResult::Error;
            }

            // Direct means that the element's class fits the member as it is, being the same or
            // derived. Otherwise the member's own class must be able to convert from the type, and
            // memberClass is set; the code below relies on this.
            const bool direct = classData->m_typeId == classElement->m_typeId ||
                m_sc->CanDowncast(classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
            const ClassData* memberClass = nullptr;
            if (!direct)
            {
                memberClass = classElement->m_genericClassInfo ? classElement->m_genericClassInfo->GetClassData()
                                                               : m_sc->FindClassData(classElement->m_typeId);
                if (!memberClass || !memberClass->CanConvertFromType(element.m_id, *m_sc))
                {
                    ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                        IdText(classElement->m_typeId).c_str()));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
            }

            void* slot = nullptr;
            bool reserved = false;
            if (request.m_container)
            {
                IDataContainer* container = request.m_container;
                // A fixed-size container already has its elements, so they are filled by index:
                // with a size of 3, the first three elements go to 0, 1 and 2. A further one takes
                // the reserve path, as in growing containers.
                if (container->IsFixedSize() && container->Size(parentPtr) > request.m_storedCount)
                {
                    slot = container->GetElementByIndex(parentPtr, classElement, request.m_storedCount);
                }
                else
                {
                    slot = container->ReserveElement(parentPtr, classElement);
                    reserved = slot != nullptr;
                }
                if (!slot)
                {
                    ReportError(Format("Failed to reserve element in container. The container may be full. Element %u will not be added to container.",
                        static_cast<unsigned int>(request.m_storedCount)));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
                // Counted when the slot is handed out, even if a later step fails.
                ++request.m_storedCount;
            }
            else
            {
                slot = static_cast<char*>(parentPtr) + classElement->m_offset;
            }
            request.m_slotAddress = slot;
            // Gives back a slot that was reserved here. Existing slots of fixed-size containers
            // and plain members are left alone.
            auto release = [&]()
            {
                if (reserved)
                {
                    request.m_container->FreeReservedElement(parentPtr, slot, m_sc);
                }
            };

            if (classElement->m_flags & ClassElement::FLG_POINTER)
            {
                // A fitting class is created as itself, which keeps derived types. For a
                // conversion the member's own class is created, and the element is loaded through
                // it.
                const ClassData* createClass = direct ? classData : memberClass;
                if (!createClass->m_factory)
                {
                    VQ_Assert(false,
                        "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                        OrText(classData->m_name, ""), OrText(classElement->m_name, ""));
                    release();
                    return StorageAddressResult::Error;
                }
                void** pointer = static_cast<void**>(slot);
                // A pointer member may hold an object from an earlier state, which has to be
                // destroyed before the pointer is replaced.
                if (!request.m_container && *pointer)
                {
                    // The held object may be of another class than the one about to be created: destroy it as what it is.
                    void* old = *pointer;
                    const ClassData* oldClass = m_sc->FindClassData(classElement->m_typeId);
                    if (classElement->m_azRtti)
                    {
                        const Uuid actual = classElement->m_azRtti->GetInstanceTypeId(old);
                        if (const ClassData* actualClass = m_sc->FindClassData(actual); actualClass && actualClass->m_azRtti)
                        {
                            // With base classes the stored pointer can differ from the start of
                            // the object. The cast gives the address that the factory of the real
                            // class expects.
                            if (void* cast = classElement->m_azRtti->Cast(old, actualClass->m_azRtti->GetTypeId()))
                            {
                                old = cast;
                                oldClass = actualClass;
                            }
                        }
                    }
                    if (oldClass && oldClass->m_factory)
                    {
                        oldClass->m_factory->Destroy(old);
                    }
                    *pointer = nullptr;
                }
                void* object = createClass->m_factory->Create(createClass->m_name);
                if (!object)
                {
                    VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(createClass->m_name, ""),
                        IdText(createClass->m_typeId).c_str());
                    release();
                    return StorageAddressResult::Error;
                }
                if (direct)
                {
                    // The slot must hold a pointer to the declared type, while loading needs the
                    // start of the created object. With several base classes these two addresses
                    // can differ, so both are kept.
                    void* cast = m_sc->DownCast(object, classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
                    if (!cast)
                    {
                        if (request.m_container)
                        {
                            VQ_Assert(false, "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                                OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                        }
                        else
                        {
                            VQ_Assert(false, "Can't cast %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                                OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                        }
                        // The object is not yet in the slot, so it is destroyed here before the
                        // slot is given back.
                        createClass->m_factory->Destroy(object);
                        release();
                        return StorageAddressResult::Error;
                    }
                    *pointer = cast;
                    request.m_dataAddress = object;
                    return StorageAddressResult::Success;
                }
                *pointer = object;
                void* converted = object;
                if (memberClass->m_typeId != element.m_id && !memberClass->ConvertFromType(converted, element.m_id, object, *m_sc))
                {
                    ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                        IdText(classElement->m_typeId).c_str()));
                    clearInStrict();
                    return StorageAddressResult::Error;
                }
                request.m_dataAddress = converted;
                return StorageAddressResult::Success;
            }

            // For a direct match memberClass is null; the order of this test keeps it from being
            // used then.
            if (direct || memberClass->m_typeId == element.m_id)
            {
                request.m_dataAddress = slot;
                return StorageAddressResult::Success;
            }
            void* converted = nullptr;
            // The member's class supplies an address within the slot that suits the element's
            // type, and the value is loaded there.
            if (!memberClass->ConvertFromType(converted, element.m_id, slot, *m_sc) || !converted)
            {
                ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                    IdText(classElement->m_typeId).c_str()));
                clearInStrict();
                release();
                return StorageAddressResult::Error;
            }
            request.m_dataAddress = converted;
            return StorageAddressResult::Success;
        }

        // Turns an element of an older version or a deprecated class into current data. It reads
        // the subtree, then runs the class's converter or, without one, drops the children that no
        // longer fit. False tells the caller to discard the element.
        bool ObjectStreamImpl::ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth)
        {
            VQ_Assert(classData->IsDeprecated() || node.m_element.m_version < classData->m_version,
                "Don't call this function if the element is not an old version element!");
            // Has to come first: converters look at the children, and the stream must be behind
            // the element whatever they decide.
            PreparseOldVersion(node, depth + 1);
            if (m_aborted)
            {
                return false;
            }
            if (classData->m_converter)
            {
                if (!classData->m_converter(*m_sc, node))
                {
                    return false;
                }
            }
            else
            {
                // Runs from the back because a removal shifts the elements behind it; the indices
                // still to be visited stay valid.
                for (int i = node.GetNumSubElements() - 1; i >= 0; --i)
                {
                    DataElementNode& sub = node.m_subElements[static_cast<std::size_t>(i)];
                    bool keep = false;
                    if (sub.m_classData && node.m_classData)
                    {
                        for (const ClassElement& candidate : node.m_classData->m_elements)
                        {
                            // A child stays when a member has the same name checksum and a type
                            // that fits, either by downcast or by the same underlying type.
                            // Renamed and removed members are dropped.
                            if (candidate.m_nameCrc == sub.m_element.m_nameCrc &&
                                (m_sc->CanDowncast(sub.m_element.m_id, candidate.m_typeId, sub.m_classData->m_azRtti, candidate.m_azRtti) ||
                                    m_sc->GetUnderlyingTypeId(sub.m_element.m_id) == m_sc->GetUnderlyingTypeId(candidate.m_typeId)))
                            {
                                keep = true;
                                break;
                            }
                        }
                    }
                    if (!keep)
                    {
                        node.RemoveElement(i);
                    }
                }
            }
            if (!node.m_classData)
            {
                return false;
            }
            // Marks the element as current, so it is not taken for an old version again when it is
            // loaded.
            node.m_element.m_version = node.m_classData->m_version;
            return true;
        }

        // Reads the children of node from the stream, with their own subtrees, up to the end of
        // the level. Old children are converted before the function returns, so a parent's
        // converter sees them in their current form.
        void ObjectStreamImpl::PreparseOldVersion(DataElementNode& node, unsigned int depth)
        {
            if (depth >= MaxElementDepth)
            {
                // Reading ahead recurses apart from LoadClass and therefore has its own check of
                // the depth.
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return;
            }
            DbgStackEntry entry;
            entry.m_uuid = node.m_element.m_id;
            entry.m_classData = node.m_classData;
            entry.m_elementName = node.m_element.m_name;
            m_errorHandler.Push(entry);
            bool firstChild = true;
            for (;;)
            {
                DataElement child;
                const ClassData* childClass = nullptr;
                if (!ReadElement(childClass, child, node.m_classData, firstChild, false))
                {
                    break;
                }
                firstChild = false;
                node.m_subElements.emplace_back();
                // Taken after the node was added. The reference stays good for the rest of this
                // turn, as the recursion adds nodes to sub and not to this list.
                DataElementNode& sub = node.m_subElements.back();
                sub.m_element = std::move(child);
                sub.m_classData = childClass;
                if (childClass && !childClass->IsDeprecated() && sub.m_element.m_version > childClass->m_version)
                {
                    VQ_Error("Error", false,
                        "The current class (%s) version is (%d). The field (%s) of class (%s) with version (%d) is a newer version than the code supports. "
                        "First, check if you've built latest, your C++ code could be out of date. It is possible that the class version has been reset. "
                        "Please check if the team provides a conversion tool. To resolve you'll either need to get the latest version of this class, "
                        "use any provided migration tools or re-sync to an early commit. ",
                        OrText(childClass->m_name, ""), static_cast<int>(childClass->m_version), OrText(sub.m_element.m_name, ""),
                        OrText(childClass->m_name, ""), static_cast<int>(sub.m_element.m_version));
                }
                // The same rule as in LoadClass: deprecated classes, and older versions of classes
                // without a serializer, are converted. Other children are just read.
                if (childClass &&
                    (childClass->IsDeprecated() || (sub.m_element.m_version < childClass->m_version && !childClass->m_serializer)))
                {
                    if (!ConvertOldVersion(sub, childClass, depth + 1))
                    {
                        // The child's data has already been read, so removing the node loses the
                        // child but not the stream position.
                        node.m_subElements.pop_back();
                    }
                }
                else
                {
                    PreparseOldVersion(sub, depth + 1);
                }
                // The loop stops at a fault but still reaches the Pop below, which keeps the error
                // handler's stack balanced.
                if (m_aborted)
                {
                    break;
                }
            }
            m_errorHandler.Pop();
        }
    } // namespace ObjectStreamInternal

    // Opens a stream for writing and returns null when it is missing or its header cannot be
    // written. The caller ends the work with Finalize, which also frees the object.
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
            // Without the flag Finalize writes no trailer to the stream that just failed; it
            // releases the locale and deletes the object.
            objectStream->m_flags = 0;
            objectStream->Finalize();
            return nullptr;
        }
        return objectStream;
    }

    // Loads all roots before it returns. Roots go to the address that inplaceLoadInfoCB supplies,
    // or are created and passed to readyCB, so at least one of the two is needed for a root to be
    // loaded.
    bool ObjectStream::LoadBlocking(IO::GenericStream* stream, SerializeContext& context, const ClassReadyCB& readyCB,
        const FilterDescriptor& filterDesc, const InplaceLoadRootInfoCB& inplaceLoadInfoCB)
    {
        VQ_Assert(stream != nullptr, "You are trying to serialize from a NULL stream!");
        if (!stream)
        {
            return false;
        }
        // Lives on the stack, so Finalize, which deletes the object, must not be called on it. The
        // stream type given here is a start value; StartRead sets it from the first byte.
        ObjectStreamInternal::ObjectStreamImpl objectStream(stream, &context, readyCB, filterDesc, inplaceLoadInfoCB, StreamBinary);
        return objectStream.StartRead();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>)
    {
        // Built on the first call and reused, so the text is parsed once.
        static const Uuid id = Uuid::CreateString("{A3C2E2B5-5E0D-4B19-8C4F-2D7B1E9A6F30}");
        return id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>)
    {
        return TypeNameString("ObjectStreamWriteOverrideResponse");
    }

    bool ObjectStream::Cancel(void*)
    {
        VQ_Assert(false, "TODO: Cancel ObjectStream");
        return false;
    }

    // The filter used when the caller sets none; it refuses just the assets marked NoLoad.
    bool ObjectStream::AssetFilterDefault(const Data::AssetFilterInfo& info)
    {
        return info.m_loadBehavior != Data::AssetFilterInfo::NoLoad;
    }

    bool ObjectStream::AssetFilterSlicesOnly(const Data::AssetFilterInfo& info)
    {
        static const Uuid sliceAssetType = Uuid::CreateString("{C62C7A87-9C09-4148-A985-12F2C99C0A45}");
        // Both conditions must hold: a slice marked NoLoad is refused like an asset of another
        // type.
        return info.m_assetType == sliceAssetType && info.m_loadBehavior != Data::AssetFilterInfo::NoLoad;
    }
} // namespace VQ
