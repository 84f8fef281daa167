/*
 * Holds the part of the generic class infos that needs no template: two value serializers, the
 * fixed type ids and the behaviour of GenericClassInfoBase. A derived info calls Init from its
 * constructor, which builds the class data and keeps the ids; the getters and Reflect only read
 * what Init stored. Reflect registers the info with a context and goes on to the infos it depends
 * on. Both serializers are stateless and write no length, so they take whatever is left in the
 * stream as the value.
 */
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ::Internal
{
    namespace
    {
        // Save and Load copy the characters unchanged, embedded zeros included, whereas TextToData
        // takes a C string and stops at the first zero.
        class StringSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool) override
            {
                const auto& text = *static_cast<const VQStd::string*>(classPtr);
                // An empty string writes no bytes, and Load turns zero remaining bytes back into
                // an empty string.
                return text.empty() ? 0 : static_cast<std::size_t>(stream.Write(text.size(), text.data()));
            }

            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool) override
            {
                // The value runs from the cursor to the end: a stream of 12 bytes at position 4
                // gives 8 characters. The stream therefore has to end where the element ends.
                const IO::SizeType size = stream.GetLength() - stream.GetCurPos();
                VQStd::string text(static_cast<std::size_t>(size), '\0');
                // The read goes into a local string, so after a short read the target still holds
                // its old value.
                if (size > 0 && stream.Read(size, text.data()) != size)
                {
                    return false;
                }
                *static_cast<VQStd::string*>(classPtr) = std::move(text);
                return true;
            }

            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool) override
            {
                const IO::SizeType size = in.GetLength() - in.GetCurPos();
                VQStd::string text(static_cast<std::size_t>(size), '\0');
                // Only the characters actually read are passed on, so a short read gives a shorter
                // text and no trailing zeros.
                const IO::SizeType read = size > 0 ? in.Read(size, text.data()) : 0;
                return read > 0 ? static_cast<std::size_t>(out.Write(read, text.data())) : 0;
            }

            std::size_t TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool) override
            {
                const std::size_t length = text ? std::strlen(text) : 0;
                // The value is written from the start of the stream, wherever the caller left the
                // cursor. Null or empty text moves the cursor but writes nothing.
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                return length > 0 ? static_cast<std::size_t>(stream.Write(length, text)) : 0;
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return *static_cast<const VQStd::string*>(lhs) == *static_cast<const VQStd::string*>(rhs);
            }
        };

        // Only the text side converts: 3 bytes take 3 bytes in the stream and 6 characters as
        // text.
        class ByteStreamSerializer : public Serialize::IDataSerializer
        {
        public:
            using Bytes = VQStd::vector<u8>;

            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool) override
            {
                const auto& bytes = *static_cast<const Bytes*>(classPtr);
                return bytes.empty() ? 0 : static_cast<std::size_t>(stream.Write(bytes.size(), bytes.data()));
            }

            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool) override
            {
                const IO::SizeType size = stream.GetLength() - stream.GetCurPos();
                Bytes bytes(static_cast<std::size_t>(size));
                // The target is assigned only after a full read; zero remaining bytes give an
                // empty vector without a read.
                if (size > 0 && stream.Read(size, bytes.data()) != size)
                {
                    return false;
                }
                *static_cast<Bytes*>(classPtr) = std::move(bytes);
                return true;
            }

            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool) override
            {
                static const char s_digits[] = "0123456789ABCDEF";
                const IO::SizeType size = in.GetLength() - in.GetCurPos();
                Bytes bytes(static_cast<std::size_t>(size));
                const IO::SizeType read = size > 0 ? in.Read(size, bytes.data()) : 0;
                VQStd::string text;
                text.reserve(static_cast<std::size_t>(read) * 2);
                // The high half of each byte comes first, the order in which TextToData reads it
                // back: 0x2F gives the indices 2 and 15, written as 2F.
                for (IO::SizeType i = 0; i < read; ++i)
                {
                    text.push_back(s_digits[bytes[i] >> 4]);
                    text.push_back(s_digits[bytes[i] & 0x0F]);
                }
                return text.empty() ? 0 : static_cast<std::size_t>(out.Write(text.size(), text.data()));
            }

            std::size_t TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool) override
            {
                // Gives 0 to 15 for a digit in either case and -1 for any other character.
                const auto digit = [](char c) -> int
                {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    return -1;
                };
                const std::size_t length = text ? std::strlen(text) : 0;
                Bytes bytes;
                bytes.reserve(length / 2);
                for (std::size_t i = 0; i + 1 < length; i += 2)
                {
                    const int high = digit(text[i]);
                    const int low = digit(text[i + 1]);
                    // Tested before the halves are joined, since a -1 would otherwise be merged
                    // into a byte.
                    if (high < 0 || low < 0)
                    {
                        return 0; // not a byte stream: nothing is loaded
                    }
                    // For 1f, high is 1 and low is 15, so the byte is 16 + 15 = 31.
                    bytes.push_back(static_cast<u8>((high << 4) | low));
                }
                // The stream is first touched here, after the whole text has been converted, so
                // rejected text leaves it as it was.
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                return bytes.empty() ? 0 : static_cast<std::size_t>(stream.Write(bytes.size(), bytes.data()));
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return *static_cast<const Bytes*>(lhs) == *static_cast<const Bytes*>(rhs);
            }
        };
    } // namespace

    Serialize::IDataSerializer* GetByteStreamSerializer()
    {
        // Built on first use and kept until the program ends, so class data can point to it
        // without owning it.
        static ByteStreamSerializer s_serializer;
        return &s_serializer;
    }

    Serialize::IDataSerializer* GetStringSerializer()
    {
        static StringSerializer s_serializer;
        return &s_serializer;
    }

    Uuid GenericKindTypeId(GenericKind kind)
    {
        // In the order of GenericKind.
        static const char* const s_ids[] = {
            "{2BADE35A-6F1B-4698-B2BC-3373D010020C}",
            "{B845AD64-B5A0-4CCD-A86B-3477A36779BE}",
            "{286E1198-0867-4198-95D3-6CC569658E07}",
            "{4A64D2A5-7265-4E3D-805C-BA2D0626F542}",
            "{B04E902E-C6F7-4212-A166-1B52F7437D3C}",
            "{DB825311-453D-45C8-B07F-B9CD9A32ACB4}",
            "{18456A80-63CC-40C5-BF16-6AF94F9A9ECC}",
            "{9F3F5302-3390-407A-A6F7-2E011E3BB686}",
            "{F98DF943-F870-4FE2-B6A9-3E8BC5861782}",
            "{12E371FD-AF57-44A7-9329-9BCA6E6F4158}",
            "{2C75B779-4661-4102-9D40-B2A680B6DE36}",
            "{D5B5ACA6-A81E-410E-8151-80C97B8CD2A0}",
            "{D37DF835-5B18-4F9E-9C8F-03B967483080}",
            "{EF8FF807-DDEE-4EB0-B678-4CA3A2C490A4}",
            "{1C0270B7-F5E1-4BD6-B7BC-8D25A74B79B4}",
            "{C4B5400B-5CDC-4B14-932E-BFA30BC1DE35}",
            "{6C6751B0-392A-4E71-8BF8-179484D7D22F}",
            "{D14579D2-60F7-40B3-9840-C12FDE004D4E}",
        };
        // The strings are parsed once, on the first call. The array takes its size from s_ids, so
        // a new kind needs its string at the same position as its enumerator.
        static const auto s_uuids = [] {
            std::array<Uuid, sizeof(s_ids) / sizeof(s_ids[0])> uuids;
            for (std::size_t i = 0; i < uuids.size(); ++i)
            {
                uuids[i] = Uuid::CreateString(s_ids[i]);
            }
            return uuids;
        }();
        // The enumerator is the index, so only declared kinds are valid: Set has the value 3 and
        // gets the fourth id.
        return s_uuids[static_cast<std::size_t>(kind)];
    }

    Uuid RValueWrapperClassTypeId()
    {
        static const Uuid s_id = Uuid::CreateString("{642ABA5E-BB70-40EF-A986-933420D89F85}");
        return s_id;
    }

    Uuid VectorLegacyTypeId(const Uuid& elementOrPointeeId, const Uuid& allocatorId)
    {
        // The operands stay as they are, element part, allocator, template, because a legacy
        // vector is recognised only if the same id comes out each time.
        return elementOrPointeeId + allocatorId + ContainerTemplateId(ContainerTemplate::Vector);
    }

    void* GenericClassInfoBase::operator new(std::size_t size)
    {
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, alignof(std::max_align_t));
    }

    void GenericClassInfoBase::operator delete(void* address, std::size_t size)
    {
        // Null is ignored. The size and alignment have to be those that operator new asked for.
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, alignof(std::max_align_t));
        }
    }

    Uuid GenericClassInfoBase::GetTemplatedTypeId(std::size_t element)
    {
        // An index past the stored ids gives the null id: a vector has one argument, so element 1
        // is null.
        return element < m_templatedTypeIds.size() ? m_templatedTypeIds[element] : Uuid();
    }

    bool GenericClassInfoBase::CanStoreType(const Uuid& typeId) const
    {
        // Infos other than those of smart pointers leave the extra id null. Without the null test,
        // a null typeId would match it and be accepted.
        return GenericClassInfo::CanStoreType(typeId) || (!m_alsoStoredTypeId.IsNull() && typeId == m_alsoStoredTypeId);
    }

    void GenericClassInfoBase::Reflect(SerializeContext* context)
    {
        if (!context)
        {
            return;
        }
        // A map's pair and key wrapper, for example, are registered before the map itself. Null
        // entries are skipped.
        for (GenericClassInfo* info : m_reflectFirst)
        {
            if (info)
            {
                info->Reflect(context);
            }
        }
        // Registered under the specialized id, which for key wrappers differs from the id in the
        // class data.
        context->RegisterGenericClassInfo(m_specializedTypeId, this, m_anyCreator);
        // Strings, byte vectors and bit sets have no container and are finished here.
        if (m_container)
        {
            m_container->EnumTypes([context](const Uuid&, const Serialize::ClassElement* element) {
                // An element that carries a generic info leads on to that info's own Reflect, so
                // nested containers are reached by recursion.
                if (element && element->m_genericClassInfo)
                {
                    element->m_genericClassInfo->Reflect(context);
                }
                return true;
            });
        }
    }

    void GenericClassInfoBase::Init(const Identity& identity, Serialize::IDataContainer* container, VQStd::vector<Uuid> templatedTypeIds,
        VQStd::vector<GenericClassInfo*> reflectFirst)
    {
        // The class data is replaced as a whole, so a serializer or event handler has to be set
        // after Init.
        m_classData = Serialize::ClassData::CreateImpl(
            identity.m_name, identity.m_classTypeId, NullFactory::GetInstance(), nullptr, container, identity.m_rttiHelper);
        m_container = container;
        m_templatedTypeIds = std::move(templatedTypeIds);
        m_reflectFirst = std::move(reflectFirst);
        m_specializedTypeId = identity.m_specializedTypeId;
        m_genericTypeId = identity.m_genericTypeId;
        m_legacyTypeId = identity.m_legacyTypeId;
        m_alsoStoredTypeId = identity.m_alsoStoredTypeId;
        m_anyCreator = identity.m_anyCreator;
    }
} // namespace VQ::Internal
