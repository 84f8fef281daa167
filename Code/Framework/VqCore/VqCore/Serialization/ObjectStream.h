#pragma once
// Object streams: sequences of reflected root objects stored as element trees
// in one of three encodings told apart by the first byte (0x00 binary, '<'
// XML, '{' JSON), format version 3; versions up to 3 are read.
//
// Writing: Create() writes the header, WriteClass() appends one root object,
// Finalize() completes the encoding and destroys the stream in every case.
// Reading: LoadBlocking() reads a whole stream in one call; root objects are
// either handed to the ready callback (which then owns them) or loaded into
// addresses the in-place callback supplies.
//
// Streams are outside input: malformed or truncated data is reported through
// the trace and the load answers false; nesting is bounded by MaxElementDepth.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{

    //! What a write override of a class tells the object stream writer.
    enum class ObjectStreamWriteOverrideResponse : u8
    {
        Completed = 0, //!< the override wrote what it wanted
        FallBack = 1, //!< write the element normally
        Aborted = 2, //!< the write failed
    };
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>);

    namespace SerializeContextAttributes
    {
        //! Class attribute: a fixed ObjectStreamWriteOverrideResponse, or a function of
        //! (call context, object, class data, class element or null) returning one.
        static constexpr u32 ObjectStreamWriteElementOverride = 0x35eb659f;
        //! Class attribute, true on asset classes that the generic asset editor may offer for editing.
        static constexpr u32 EnableForAssetEditor = 0xC4EFD0F7;
    } // namespace SerializeContextAttributes

    class DataStream
    {
    public:
        enum StreamType : u32
        {
            StreamXml = 0,
            StreamJson = 1,
            StreamBinary = 2,
        };

        StreamType GetType() const { return m_type; }

    protected:
        StreamType m_type = StreamBinary;
    };

    //! A stream form stored in a reflected field is the unsigned 32-bit integer it is.
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<DataStream::StreamType>) { return VqTypeInfo<u32>::Uuid(); }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<DataStream::StreamType>) { return TypeNameString("StreamType"); }

    class ObjectStream : public DataStream
    {
    public:
        using ClassData = Serialize::ClassData;

        //! (object, class id, context): a root object the reader created; the callee owns it.
        using ClassReadyCB = VQStd::function<void(void*, const Uuid&, SerializeContext*)>;
        //! (root address out or null, class data out or null, class id, context).
        using InplaceLoadRootInfoCB = VQStd::function<void(void**, const ClassData**, const Uuid&, SerializeContext*)>;

        enum FilterFlags : u32
        {
            FilterStrict = 1 << 0, //!< every reported load error fails the load
            FilterIgnoreUnknownClasses = 1 << 1, //!< unknown classes are skipped silently
        };

        struct FilterDescriptor
        {
            FilterDescriptor(const Data::AssetFilterCB& assetFilter = {}, u32 flags = 0)
                : m_flags(flags)
                , m_assetCB(assetFilter)
            {
            }

            u32 m_flags;
            Data::AssetFilterCB m_assetCB;
        };

        static constexpr u32 FormatVersion = 3;
        //! Deeper element trees are refused as malformed.
        static constexpr unsigned int MaxElementDepth = 256;

        //! Null when the header cannot be started.
        static ObjectStream* Create(IO::GenericStream* stream, SerializeContext& context, StreamType type);
        static bool LoadBlocking(IO::GenericStream* stream, SerializeContext& context, const ClassReadyCB& readyCB,
            const FilterDescriptor& filterDesc = FilterDescriptor(), const InplaceLoadRootInfoCB& inplaceLoadInfoCB = {});

        static bool Cancel(void* handle);

        static bool AssetFilterDefault(const Data::AssetFilterInfo& info);
        static bool AssetFilterSlicesOnly(const Data::AssetFilterInfo& info);

        //! True when the walk reported no error.
        virtual bool WriteClass(const void* classPtr, const Uuid& classId, const ClassData* classData = nullptr) = 0;
        //! Completes the stream and destroys this object; the caller must not use it afterwards.
        virtual bool Finalize() = 0;

        template<class T>
        bool WriteClass(const T* obj)
        {
            return WriteClass(obj, SerializeGenericTypeInfo<T>::GetClassTypeId());
        }

    protected:
        virtual ~ObjectStream() = default;
    };
} // namespace VQ
