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
                    const bool written = WriteElement(ptr, elementClass, classElement);
                    m_writtenStack.push_back(written);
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
            void CloseElement();

            // Reading
            bool LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth);
            StorageAddressResult GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
                const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result);
            bool ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth);
            void PreparseOldVersion(DataElementNode& node, unsigned int depth);
            bool ReadElement(const ClassData*& classData, DataElement& element, const ClassData* parentClassData, bool firstChild,
                bool rootLevel);
            bool ReadBinaryHeader(DataElement& element, u8& tag);
            bool ReadXmlElement(DataElement& element, bool firstChild, const char*& valueText);
            bool ReadJsonElement(DataElement& element, bool firstChild, const char*& valueText, std::size_t& valueLength);
            void SkipElement();
            bool ReadBytes(void* out, std::size_t size);
            //! Structural fault: reported, and nothing more is read.
            void Abort(const VQStd::string& message);
            const char* FileName() const
            {
                const char* name = m_stream ? m_stream->GetFilename() : nullptr;
                return name && *name ? name : "None";
            }
            void ReportError(const VQStd::string& message) { m_errorHandler.ReportError(message.c_str()); }

            IO::GenericStream* m_stream;
            SerializeContext* m_sc;
            ClassReadyCB m_readyCB;
            InplaceLoadRootInfoCB m_inplaceCB;
            FilterDescriptor m_filterDesc;
            u32 m_version = FormatVersion;
            Serialize::ErrorHandler m_errorHandler;
            Locale::ScopedSerializationLocale m_locale;
            bool m_aborted = false;

            VQStd::vector<bool> m_writtenStack;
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
