#pragma once
// The object stream's implementation class, shared by its writer, reader and
// element loader sources.
//
// Input is untrusted: every read is checked against the data that is there,
// value sizes against what is left of the stream, and the element tree's depth
// against ObjectStream::MaxElementDepth (the XML text is checked before it is
// handed to the recursive parser). A structural fault aborts the load.

#include <VqCore/Serialization/ObjectStream.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>
#include <VqCore/Serialization/ClassLookupCache.h>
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
        namespace Detail
        {
            using Serialize::ClassData;
            using Serialize::ClassElement;
            using Serialize::DataElement;
            using Serialize::DataElementNode;
            using Serialize::DbgStackEntry;
            using Serialize::IDataContainer;

            constexpr u8 BinaryValueSizeMask = 0x07;
            constexpr u8 BinaryFlagElementHeader = 0x08;
            constexpr u8 BinaryFlagHasValue = 0x10;
            constexpr u8 BinaryFlagExtraSizeField = 0x20;
            constexpr u8 BinaryFlagHasName = 0x40;
            constexpr u8 BinaryFlagHasVersion = 0x80;

            constexpr u32 OpenedForWrite = 0x10000;
            constexpr std::size_t JsonChunkSize = 64 * 1024;

            inline const char* OrText(const char* text, const char* fallback)
            {
                return text ? text : fallback;
            }

            inline VQStd::string Format(const char* format, ...)
            {
                char buffer[2048];
                va_list args;
                va_start(args, format);
                std::vsnprintf(buffer, sizeof(buffer), format, args);
                va_end(args);
                return VQStd::string(buffer);
            }

            inline VQStd::string IdText(const Uuid& id)
            {
                return VQStd::string(id.ToFixedString().c_str());
            }

            inline void WriteU32BE(u8* out, u32 value)
            {
                out[0] = static_cast<u8>(value >> 24);
                out[1] = static_cast<u8>(value >> 16);
                out[2] = static_cast<u8>(value >> 8);
                out[3] = static_cast<u8>(value);
            }

            inline void ClearInStrict(u32 flags, bool& result)
            {
                if (flags & ObjectStream::FilterStrict)
                {
                    result = false;
                }
            }

            inline u32 ReadBE(const u8* in, std::size_t width)
            {
                u32 value = 0;
                for (std::size_t i = 0; i < width; ++i)
                {
                    value = (value << 8) | in[i];
                }
                return value;
            }

            enum class StorageAddressResult
            {
                Success,
                Error,
                RootRefused,
            };

            struct StorageAddressElement
            {
                void* m_dataAddress = nullptr;
                void* m_slotAddress = nullptr;
                bool m_createdRoot = false;
                IDataContainer* m_container = nullptr;
                std::size_t m_storedCount = 0;
            };

            //! What one element is written with, whatever the encoding.
            struct ElementHeader
            {
                const ClassData* m_classData = nullptr;
                const char* m_fieldName = nullptr; //!< null for root objects and empty member names
                u32 m_nameCrc = 0;
                unsigned int m_version = 0;
                bool m_hasValue = false;
                std::size_t m_valueSize = 0;
            };

            //! Kept per depth for the whole load, so that reading an element allocates nothing once the
            //! first elements of each depth have been read: value buffers keep their room.
            struct LevelScratch
            {
                DataElement m_element;
                DataElementNode m_children;
                DataElementNode m_convert;
                //! The description of a container entry or of a dynamic field's data, made for the element being loaded.
                ClassElement m_madeUpElement;
            };

            //! One level of a load: the elements of one object, or the root objects.
            struct LoadLevel
            {
                LoadLevel(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth)
                    : m_node(node)
                    , m_parentClassData(parentClassData)
                    , m_parentPtr(parentPtr)
                    , m_flags(flags)
                    , m_depth(depth)
                    , m_convertedMode(node.m_classData != nullptr)
                {
                }

                void ClearInStrict() { Detail::ClearInStrict(m_flags, m_result); }

                DataElementNode& m_node;
                const ClassData* m_parentClassData;
                void* m_parentPtr;
                u32 m_flags;
                unsigned int m_depth;
                //! The elements come from the node's sub-nodes, not from the stream.
                bool m_convertedMode;
                bool m_result = true;
                std::size_t m_subIndex = 0;
                bool m_firstChild = true;
                StorageAddressElement m_request;
                LevelScratch* m_scratch = nullptr;
            };

            //! The element of a level being loaded.
            struct LoadItem
            {
                DataElement* m_element = nullptr;
                const ClassData* m_classData = nullptr;
                //! Supplies the children when they are not read from the stream (converted mode, conversions).
                DataElementNode* m_childSource = nullptr;
                //! Binary children still unread in the stream: skipped when the element is not loaded.
                bool m_childrenPending = false;
                const ClassElement* m_classElement = nullptr;
            };

            //! A JSON read position: the open "Objects" array and the entry being read.
            struct JsonPosition
            {
                const rapidjson::Value* m_array = nullptr;
                rapidjson::SizeType m_index = 0;
                const rapidjson::Value* m_current = nullptr;
            };
        } // namespace Detail
        using namespace Detail;

        class ObjectStreamImpl : public ObjectStream
        {
        public:
            ObjectStreamImpl(IO::GenericStream* stream, SerializeContext* context, const ClassReadyCB& readyCB,
                const FilterDescriptor& filterDesc, const InplaceLoadRootInfoCB& inplaceCB, StreamType type)
                : m_stream(stream)
                , m_sc(context)
                , m_classes(*context)
                , m_readyCB(readyCB)
                , m_inplaceCB(inplaceCB)
                , m_filterDesc(filterDesc)
                , m_locale(false)
                , m_valueStream(&m_valueBuffer)
                , m_textStream(&m_textBuffer)
                , m_jsonAllocator(JsonChunkSize)
                , m_jsonDocument(&m_jsonAllocator)
            {
                m_beginCB = [this](void* ptr, const ClassData* elementClass, const ClassElement* classElement)
                {
                    const bool written = WithinLoadableDepth() && WriteElement(ptr, elementClass, classElement);
                    m_writtenStack.push_back(written);
                    m_openElements += written ? 1 : 0;
                    return written;
                };
                m_endCB = [this]()
                {
                    if (m_writtenStack.empty())
                    {
                        VQ_Error("Serialize", false,
                            "CloseElement is attempted to be called without a corresponding WriteElement when writing class %s",
                            m_writingClassName);
                        return true;
                    }
                    if (m_writtenStack.back())
                    {
                        CloseElement();
                        --m_openElements;
                    }
                    m_writtenStack.pop_back();
                    return true;
                };
                VQ_Assert(m_sc != nullptr, "Creating an object stream with sc = NULL is pointless!");
                m_type = type;
                if (!m_filterDesc.m_assetCB)
                {
                    m_filterDesc.m_assetCB = &ObjectStream::AssetFilterDefault;
                }
            }

            ~ObjectStreamImpl() override { m_locale.DeactivatePlatform(); }

            bool StartWrite();
            bool StartRead();

            bool WriteClass(const void* classPtr, const Uuid& classId, const ClassData* classData) override;
            bool Finalize() override;

            u32 m_flags = 0;

        private:
            // Writing
            bool WriteElement(const void* objectPtr, const ClassData* classData, const ClassElement* classElement);
            //! Whether an element opened now nests no deeper than a load accepts; reports the first refusal of a root object.
            bool WithinLoadableDepth();
            //! True when an overlay provider claims the member and its description has been written in its place.
            bool WriteOverlay(const void* objectPtr, const ClassElement& classElement);
            //! False when the class's write override has written the element itself, or refused it.
            bool RunWriteOverride(const void* objectPtr, const ClassData& classData, const ClassElement* classElement);
            bool WriteBinaryElement(const ElementHeader& header);
            bool WriteXmlElement(const ElementHeader& header);
            bool WriteJsonElement(const ElementHeader& header);
            //! The text form of the value in the value buffer, into the text buffer; false when a text form cannot hold it.
            bool ValueText(const ClassData& classData);
            void CloseElement();
            //! Writes bytes of the binary encoding; a stream that takes fewer is reported and fails Finalize.
            void WriteBinary(IO::SizeType bytes, const void* data);

            // Reading: the element loop and its steps. A step that answers false has dropped the element.
            bool LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth);
            bool NextElement(LoadLevel& level, LoadItem& item);
            //! Moves the element into the level's convert node and converts it there; its children are read by then.
            DataElementNode& ConvertElement(LoadLevel& level, LoadItem& item, bool& converted);
            bool ReplaceDeprecatedClass(LoadLevel& level, LoadItem& item);
            bool AcceptClass(LoadLevel& level, LoadItem& item);
            bool FindClassElement(LoadLevel& level, LoadItem& item);
            bool FindContainerEntry(LoadLevel& level, LoadItem& item);
            void MakeDynamicFieldElement(LoadLevel& level, LoadItem& item);
            bool FindMember(LoadLevel& level, LoadItem& item);
            //! Whether the class data of the member or entry type accepts the element's type through its data converter.
            bool MemberTypeConverts(const Uuid& memberTypeId, const LoadLevel& level, u32 nameCrc, const Uuid& elementTypeId);
            bool UpgradeOldVersion(LoadLevel& level, LoadItem& item);
            void LoadElement(LoadLevel& level, LoadItem& item);
            //! True when the element's children were an empty list in the stream, now read.
            void LoadOverlay(LoadLevel& level, LoadItem& item);
            bool TakeEmptyChildList(const LoadLevel& level, const LoadItem& item);
            void LoadValue(LoadLevel& level, LoadItem& item, void* address);
            LevelScratch& Scratch(unsigned int depth)
            {
                return depth < m_scratch.size() ? *m_scratch[depth] : AddScratch(depth);
            }
            LevelScratch& AddScratch(unsigned int depth);

            StorageAddressResult GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
                const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result);
            StorageAddressResult RootStorageAddress(StorageAddressElement& request, const DataElement& element, const ClassData* classData,
                u32 flags, bool& result);
            //! A container's slot for the next entry or the member's place in the parent; null when the container has none.
            void* StorageSlot(StorageAddressElement& request, const ClassElement* classElement, void* parentPtr, bool& reserved);
            StorageAddressResult CreatePointee(StorageAddressElement& request, const ClassElement* classElement, const DataElement& element,
                const ClassData* classData, const ClassData* memberClass, void* parentPtr, bool reserved, u32 flags, bool& result);
            //! Destroys the object a pointer member holds, as the class it actually is.
            void DestroyHeldObject(const ClassElement* classElement, void** pointer);
            bool ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth);
            void PreparseOldVersion(DataElementNode& node, unsigned int depth);
            bool ReadElement(const ClassData*& classData, DataElement& element, const ClassData* parentClassData, bool firstChild,
                bool rootLevel);
            bool ReadBinaryHeader(DataElement& element, u8& tag, bool rootLevel);
            bool ReadXmlElement(DataElement& element, bool firstChild, const char*& valueText);
            bool ReadJsonElement(DataElement& element, bool firstChild, const char*& valueText, std::size_t& valueLength);
            void SkipElement();
            bool ReadBytes(void* out, std::size_t size);

            // The binary reader's input. It asks for a few bytes at a time; from a seekable stream it reads
            // blocks ahead, and puts the stream back where its own reads would have left it when the load ends.
            void StartReadAhead();
            void EndReadAhead();
            //! Bytes read into out: fewer than size only at the end of the data.
            std::size_t ReadInput(void* out, std::size_t size);
            //! The next size bytes where they lie, or null when they are not in the read-ahead block; nothing is consumed.
            const u8* PeekInput(std::size_t size)
            {
                return m_readAhead && m_inputEnd - m_inputPos >= size ? m_input.data() + m_inputPos : RefillAndPeek(size);
            }
            const u8* RefillAndPeek(std::size_t size);
            void ConsumeInput(std::size_t size) { m_inputPos += size; }
            IO::SizeType InputPosition() const { return m_readAhead ? m_inputStart + m_inputPos : m_stream->GetCurPos(); }
            IO::SizeType InputLength() const { return m_readAhead ? m_inputLength : m_stream->GetLength(); }
            void SkipInput(IO::SizeType size);
            //! Structural fault: reported, and nothing more is read.
            void Abort(const VQStd::string& message);
            const char* FileName() const
            {
                const char* name = m_stream ? m_stream->GetFilename() : nullptr;
                return name && *name ? name : "None";
            }
            void ReportError(const VQStd::string& message) { m_errorHandler.ReportError(message.c_str()); }

            IO::GenericStream* m_stream;
            //! A write of the binary encoding that the stream did not take whole.
            bool m_binaryWriteFailed = false;
            SerializeContext* m_sc;
            Serialize::ClassLookupCache m_classes;
            ClassReadyCB m_readyCB;
            InplaceLoadRootInfoCB m_inplaceCB;
            FilterDescriptor m_filterDesc;
            u32 m_version = FormatVersion;
            Serialize::ErrorHandler m_errorHandler;
            Locale::ScopedSerializationLocale m_locale;
            bool m_aborted = false;
            VQStd::vector<VQStd::unique_ptr<LevelScratch>> m_scratch;

            // Binary read-ahead
            static constexpr std::size_t ReadAheadSize = 64 * 1024;
            bool m_readAhead = false;
            VQStd::vector<u8> m_input;
            std::size_t m_inputPos = 0; //!< next byte of the block
            std::size_t m_inputEnd = 0; //!< end of the bytes in the block
            IO::SizeType m_inputStart = 0; //!< stream position of the block's first byte
            IO::SizeType m_inputLength = 0;

            VQStd::vector<bool> m_writtenStack;
            //! Elements written and not yet closed: the nesting level of the next one, less one.
            unsigned int m_openElements = 0;
            bool m_depthReported = false;
            //! A root object's walk is under way.
            bool m_walkingRoot = false;
            SerializeContext::BeginElemEnumCB m_beginCB;
            SerializeContext::EndElemEnumCB m_endCB;
            const char* m_writingClassName = "";
            IO::ByteContainerStream::Container m_valueBuffer;
            IO::ByteContainerStream m_valueStream;
            IO::ByteContainerStream::Container m_textBuffer;
            IO::ByteContainerStream m_textStream;

            // XML
            std::unique_ptr<Internal::XmlWriteNode> m_xmlRoot;
            Internal::XmlWriteNode* m_xmlCurrent = nullptr;
            VQStd::vector<char> m_readBuffer;
            Internal::XmlReadDocument m_xmlRead;
            Internal::XmlReadNode* m_xmlNode = nullptr;

            // JSON
            rapidjson::MemoryPoolAllocator<> m_jsonAllocator;
            rapidjson::Document m_jsonDocument;
            VQStd::vector<rapidjson::Value> m_jsonValueStack;
            VQStd::vector<JsonPosition> m_jsonReadStack;
        };
    } // namespace ObjectStreamInternal
} // namespace VQ
