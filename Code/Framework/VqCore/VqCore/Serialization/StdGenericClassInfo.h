/*
 * Ties each supported template to the class info that describes it for serialization.
 * GetGenericInfo asks the module for the info, whose constructor gathers an Identity, passes it to
 * Init with the address of its own adapter or null, and may then set a serializer or an event
 * handler. Strings, bit sets and byte vectors have no adapter and are written by a serializer as
 * one value; the other types differ mainly in their adapter and argument ids. Class data points
 * back into the info that owns it, so an info has to stay in place for as long as a context uses
 * it.
 */
#pragma once
// Generic class infos of the container layer's templates: each instantiation
// (vector<E>, map<K, V>, pair<A, B>, shared_ptr<T>...) gets, on first request,
// one info in the module's registry that owns its class data and its element
// adapter, and registers both with every serialize context that meets the
// type. SerializeGenericTypeInfo<T>::ClassInfoType names the kind of info.
// The per-type classes only fill in ids; registering, id checks and storage
// are GenericClassInfoBase's, in StdGenericClassInfo.cpp.
// Included by SerializeContext.h; not meant to be included on its own.

#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/StdContainerAdapters.h>
#include <VqCore/Serialization/VQStdArrayEvents.h>

#include <bitset>
#include <string>

namespace VQ
{
    namespace Internal
    {
        //! The generic type ids the infos report (the template each instantiation comes from).
        enum class GenericKind : u32
        {
            // The value of each enumerator is its row in the id table of GenericKindTypeId, so the
            // order is fixed and a new kind goes at the end, together with a new id.
            Vector,
            List,
            Array,
            Set,
            UnorderedSet,
            Map,
            UnorderedMap,
            Pair,
            Tuple,
            Variant,
            Optional,
            SharedPtr,
            UniquePtr,
            BasicString,
            BitSet,
            IntrusivePtr,
            FixedVector,
            UnorderedMultiMap,
        };
        // The id depends on the kind alone, so a list of int and a list of float report the same
        // one.
        Uuid GenericKindTypeId(GenericKind kind);
        //! Writes a VQStd::string as its characters, without length or terminator
        //! (the element's size gives the length); the text form is the text itself.
        Serialize::IDataSerializer* GetStringSerializer();
        //! Writes a byte vector as its bytes (the element's size gives the length);
        //! the text form is two upper-case hexadecimal digits per byte.
        Serialize::IDataSerializer* GetByteStreamSerializer();
        //! The fixed type id of the class data of every map-key wrapper.
        Uuid RValueWrapperClassTypeId();
        //! The legacy id of a vector: a pointer element counts as its pointee, any other as the null id.
        Uuid VectorLegacyTypeId(const Uuid& elementOrPointeeId, const Uuid& allocatorId);

        // Keeps all that does not depend on the described type, so the getters are plain reads. A
        // derived constructor has to call Init before the info is used; until then the ids are
        // default ones and there is no container.
        class GenericClassInfoBase : public GenericClassInfo
        {
        public:
            // Infos come from the system allocator; the module registry deletes them.
            static void* operator new(std::size_t size);
            // The sized form is declared so that the allocator gets back the size it was asked
            // for.
            static void operator delete(void* address, std::size_t size);

            // Points into this object, so the result is valid only while the info lives.
            Serialize::ClassData* GetClassData() override { return &m_classData; }
            std::size_t GetNumTemplatedArguments() override { return m_templatedTypeIds.size(); }
            Uuid GetTemplatedTypeId(std::size_t element) override;
            Uuid GetSpecializedTypeId() const override { return m_specializedTypeId; }
            Uuid GetGenericTypeId() const override { return m_genericTypeId; }
            // Equal to the specialized id unless the info passes one of its own, as the general
            // vector info does.
            Uuid GetLegacySpecializedTypeId() const override { return m_legacyTypeId; }
            bool CanStoreType(const Uuid& typeId) const override;
            //! The infos to reflect first, then this one, then those of the adapter's element descriptions.
            void Reflect(SerializeContext* context) override;

        protected:
            // Groups what Init needs, so that a constructor can still change one field before the
            // call, as the key wrapper does with its generic id.
            struct Identity
            {
                const char* m_name;
                // The id put into the class data. It equals the specialized id except for key
                // wrappers, which share one.
                Uuid m_classTypeId;
                // The id of this exact instantiation, under which Reflect registers the info.
                Uuid m_specializedTypeId;
                Uuid m_genericTypeId;
                Uuid m_legacyTypeId;
                //! The smart pointers also store their pointee's id.
                Uuid m_alsoStoredTypeId;
                const IRttiHelper* m_rttiHelper;
                Serialize::AnyCreator m_anyCreator;
            };

            // Stores the identity and builds the class data around the container, which is kept as
            // a plain pointer: it has to live as long as the info, which holds when it is the
            // info's own adapter. A type written as one value passes null.
            void Init(const Identity& identity, Serialize::IDataContainer* container, VQStd::vector<Uuid> templatedTypeIds,
                VQStd::vector<GenericClassInfo*> reflectFirst = {});

            Serialize::ClassData m_classData;
            // Not owned: the address of the derived info's m_adapter, or null for a type written
            // as one value.
            Serialize::IDataContainer* m_container = nullptr;
            // In the order of the template arguments, for example a map's key and then its mapped
            // type.
            VQStd::vector<Uuid> m_templatedTypeIds;
            // Not owned; these infos belong to the module registry like this one.
            VQStd::vector<GenericClassInfo*> m_reflectFirst;
            Uuid m_specializedTypeId;
            Uuid m_genericTypeId;
            Uuid m_legacyTypeId;
            // Null when no second type is accepted, which CanStoreType tests for.
            Uuid m_alsoStoredTypeId;
            Serialize::AnyCreator m_anyCreator;
        };

        //! The info of T with its adapter.
        template<class T, class Adapter>
        class GenericContainerClassInfo : public GenericClassInfoBase
        {
        protected:
            //! Name, ids and the any creator of T; the legacy id defaults to the specialized one.
            Identity MakeIdentity(GenericKind kind, const Uuid& legacyTypeId = {}, const Uuid& alsoStored = {},
                const Uuid& classTypeId = {})
            {
                // A class id or legacy id left null falls back to this one, so an info can pass
                // just its kind. The general vector passes a legacy id, the smart pointers their
                // pointee and the key wrapper a class id. The alsoStored id has no fallback and
                // stays null.
                const Uuid specialized = VqTypeInfo<T>::Uuid();
                return Identity{ VqTypeInfo<T>::Name(), classTypeId.IsNull() ? specialized : classTypeId, specialized,
                    GenericKindTypeId(kind), legacyTypeId.IsNull() ? specialized : legacyTypeId, alsoStored, GetRttiHelperOrNull<T>(),
                    GetAnyCreator<T>() };
            }

            // Already constructed when the body of a derived constructor runs, so that body can
            // ask it for element ids and pass its address to Init.
            Adapter m_adapter;
        };
    } // namespace Internal

    namespace Internal
    {
        // Nothing is cached here: each call goes to the module registry, which keeps the single
        // info of T.
        template<class T>
        GenericClassInfo* ModuleGenericClassInfo()
        {
            return GetGlobalSerializeContextModule().CreateGenericClassInfo<T>();
        }
    } // namespace Internal

// Takes the alias ContainerType and not the type itself, because the preprocessor would split
// std::map<K, V, C, A> at its commas into several arguments. GetClassTypeId reads the id out of
// the class data, so it needs the info and requests it first; for a key wrapper it gives the
// shared class id, not the specialized one.
#define VQ_GENERIC_TYPE_INFO_COMMON(Type)                                                                              \
    static GenericClassInfo* GetGenericInfo() { return Internal::ModuleGenericClassInfo<Type>(); }                      \
    static Uuid GetClassTypeId() { return GetGenericInfo()->GetClassData()->m_typeId; }

    template<>
    struct SerializeGenericTypeInfo<VQStd::string>
    {
        using ContainerType = VQStd::string;
        // To the serializer a string is one value and not a container of characters, so the
        // container is null, though char is still reported as the template argument.
        class GenericClassBasicString : public Internal::GenericClassInfoBase
        {
        public:
            GenericClassBasicString()
            {
                const Uuid id = VqTypeInfo<ContainerType>::Uuid();
                Init(Identity{ "VQStd::string", id, id, Internal::GenericKindTypeId(Internal::GenericKind::BasicString), id, {},
                         Internal::GetRttiHelperOrNull<ContainerType>(), Internal::GetAnyCreator<ContainerType>() },
                    nullptr, { VqTypeInfo<char>::Uuid() });
                // Set after Init, which replaces the class data. The serializer is a shared static
                // object, so the deleter that goes with it must not free it.
                m_classData.m_serializer =
                    Serialize::IDataSerializerPtr(Internal::GetStringSerializer(), Serialize::IDataSerializer::CreateNoDeleteDeleter());
            }
        };
        using ClassInfoType = GenericClassBasicString;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    namespace Internal
    {
        //! A bit set as the text of its bits, the highest first ("0101"), in
        //! both the binary and the text form; a text of another length or with
        //! other characters does not load.
        template<std::size_t N>
        class BitSetSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool) override
            {
                // The text has exactly N characters, which is the length Load insists on.
                const std::string text = static_cast<const std::bitset<N>*>(classPtr)->to_string();
                return static_cast<std::size_t>(stream.Write(text.size(), text.data()));
            }
            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool) override
            {
                char text[N];
                // The length is compared first, so a value of another size is refused before
                // anything is read.
                if (stream.GetLength() - stream.GetCurPos() != N || stream.Read(N, text) != N)
                {
                    return false;
                }
                // The bits are collected in a local set, so a wrong character further on leaves
                // the target unchanged.
                std::bitset<N> bits;
                for (std::size_t i = 0; i < N; ++i)
                {
                    if (text[i] != '0' && text[i] != '1')
                    {
                        return false;
                    }
                    // Character 0 is the highest bit. With N = 4, the text 0101 sets bit 2 from i
                    // = 1 and bit 0 from i = 3, which is the value 5.
                    bits[N - 1 - i] = text[i] == '1';
                }
                *static_cast<std::bitset<N>*>(classPtr) = bits;
                return true;
            }
            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool) override
            {
                char text[N];
                if (in.GetLength() - in.GetCurPos() != N || in.Read(N, text) != N)
                {
                    return 0;
                }
                // Both forms are the same text, so it is copied as it stands; Load is where the
                // characters are checked.
                return static_cast<std::size_t>(out.Write(N, text));
            }
            std::size_t TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool) override
            {
                const std::size_t length = text ? std::char_traits<char>::length(text) : 0;
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                // The text is passed on at whatever length it has; Load compares that with N and
                // refuses a mismatch.
                return length > 0 ? static_cast<std::size_t>(stream.Write(length, text)) : 0;
            }
            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return *static_cast<const std::bitset<N>*>(lhs) == *static_cast<const std::bitset<N>*>(rhs);
            }
        };
    } // namespace Internal

    template<std::size_t N>
    struct SerializeGenericTypeInfo<std::bitset<N>>
    {
        using ContainerType = std::bitset<N>;
        class GenericClassBitSet : public Internal::GenericClassInfoBase
        {
        public:
            GenericClassBitSet()
            {
                // No argument ids are reported, as N is a number and not a type, so
                // GetTemplatedTypeId gives the null id for every index.
                const Uuid id = VqTypeInfo<ContainerType>::Uuid();
                this->Init(Identity{ VqTypeInfo<ContainerType>::Name(), id, id, Internal::GenericKindTypeId(Internal::GenericKind::BitSet), id, {},
                               Internal::GetRttiHelperOrNull<ContainerType>(), Internal::GetAnyCreator<ContainerType>() },
                    nullptr, {});
                // The serializer's type depends on N, so the info carries it as a member. The
                // deleter must do nothing, because the class data would otherwise try to free a
                // part of the info.
                this->m_classData.m_serializer = Serialize::IDataSerializerPtr(&m_serializer, Serialize::IDataSerializer::CreateNoDeleteDeleter());
            }

        private:
            Internal::BitSetSerializer<N> m_serializer;
        };
        using ClassInfoType = GenericClassBitSet;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    //! A byte vector is one value, a byte stream, rather than a container of bytes.
    template<class A>
    struct SerializeGenericTypeInfo<std::vector<unsigned char, A>>
    {
        using ContainerType = std::vector<unsigned char, A>;
        // Reports the generic id of a vector but has no container, so Reflect registers it and
        // stops. Its legacy id is the specialized id, not the combination that other vectors use.
        class GenericClassByteStream : public Internal::GenericClassInfoBase
        {
        public:
            GenericClassByteStream()
            {
                const Uuid id = VqTypeInfo<ContainerType>::Uuid();
                Init(Identity{ VqTypeInfo<ContainerType>::Name(), id, id, Internal::GenericKindTypeId(Internal::GenericKind::Vector), id, {},
                         Internal::GetRttiHelperOrNull<ContainerType>(), Internal::GetAnyCreator<ContainerType>() },
                    nullptr, { VqTypeInfo<unsigned char>::Uuid() });
                m_classData.m_serializer =
                    Serialize::IDataSerializerPtr(Internal::GetByteStreamSerializer(), Serialize::IDataSerializer::CreateNoDeleteDeleter());
            }
        };
        using ClassInfoType = GenericClassByteStream;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // The constraint leaves vector<unsigned char> to the byte stream info above and keeps the two
    // specializations apart.
    template<class E, class A>
        requires(!std::is_same_v<E, unsigned char>)
    struct SerializeGenericTypeInfo<std::vector<E, A>>
    {
        using ContainerType = std::vector<E, A>;
        using Adapter = std::conditional_t<std::is_same_v<E, bool>, Internal::VQStdBitVectorContainer<ContainerType>,
            Internal::VQStdRandomAccessContainer<ContainerType>>;
        // The bit vector adapter is chosen for vector<bool>, which packs its elements and so
        // cannot give out a reference or pointer to a single bool.
        class GenericClassInfoVector : public Internal::GenericContainerClassInfo<ContainerType, Adapter>
        {
        public:
            GenericClassInfoVector()
            {
                // One pointer level is removed: vector<int*> contributes the id of int,
                // vector<int> the null id. Vectors of different non-pointer elements with the same
                // allocator therefore share one legacy id, and only the specialized id tells them
                // apart.
                const Uuid elementPart = std::is_pointer_v<E> ? VqTypeInfo<std::remove_pointer_t<E>>::Uuid() : Uuid();
                // The this-> is needed in these templates, because members of a base that depends
                // on a template parameter are not found without it. The element description is
                // used without a null test, so the adapter has to know the name asked for.
                this->Init(this->MakeIdentity(Internal::GenericKind::Vector, Internal::VectorLegacyTypeId(elementPart, VqTypeInfo<A>::Uuid())),
                    &this->m_adapter, { this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId });
            }
        };
        using ClassInfoType = GenericClassInfoVector;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class E, std::size_t N>
    struct SerializeGenericTypeInfo<VQStd::fixed_vector<E, N>>
    {
        using ContainerType = VQStd::fixed_vector<E, N>;
        // The capacity N is not among the argument ids; the element's id is the only one.
        class GenericClassInfoFixedVector
            : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdFixedCapacityRandomAccessContainer<ContainerType>>
        {
        public:
            GenericClassInfoFixedVector()
            {
                this->Init(this->MakeIdentity(Internal::GenericKind::FixedVector), &this->m_adapter,
                    { this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId });
            }
        };
        using ClassInfoType = GenericClassInfoFixedVector;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class E, class A>
    struct SerializeGenericTypeInfo<std::list<E, A>>
    {
        using ContainerType = std::list<E, A>;
        // A list has no access by index, so it gets a different adapter from the vector's. Its
        // legacy id is the default one, the specialized id.
        class GenericClassInfoList : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdBasicContainer<ContainerType, true>>
        {
        public:
            GenericClassInfoList()
            {
                this->Init(this->MakeIdentity(Internal::GenericKind::List), &this->m_adapter,
                    { this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId });
            }
        };
        using ClassInfoType = GenericClassInfoList;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class E, std::size_t N>
    struct SerializeGenericTypeInfo<std::array<E, N>>
    {
        using ContainerType = std::array<E, N>;
        // Like the fixed vector, it reports the element's id and leaves out N.
        class GenericClassInfoArray : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdArrayContainer<ContainerType>>
        {
        public:
            GenericClassInfoArray()
            {
                this->Init(this->MakeIdentity(Internal::GenericKind::Array), &this->m_adapter,
                    { this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId });
                // Assigned after Init, which would overwrite it. The array info is the only one
                // here that sets an event handler.
                this->m_classData.m_eventHandler = &m_arrayEvents;
            }

        private:
            // The class data points to this member, so the handler lives exactly as long as the
            // info.
            Internal::VQStdArrayEvents m_arrayEvents;
        };
        using ClassInfoType = GenericClassInfoArray;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class T>
    struct SerializeGenericTypeInfo<Internal::RValueToLValueWrapper<T>>
    {
        using ContainerType = Internal::RValueToLValueWrapper<T>;
        class GenericClassWrapper : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQRValueContainer<ContainerType>>
        {
        public:
            GenericClassWrapper()
            {
                // MakeIdentity needs a kind, but the vector id it fills in is replaced on the next
                // line, so a wrapper reports its own specialized id as its generic id. The class
                // id is the shared one: wrappers of int and of a string have equal class data ids
                // and differ in the specialized id.
                auto identity = this->MakeIdentity(Internal::GenericKind::Vector, {}, {}, Internal::RValueWrapperClassTypeId());
                identity.m_genericTypeId = identity.m_specializedTypeId;
                // The wrapped value is looked up under another name than the elements of the
                // containers above.
                this->Init(identity, &this->m_adapter, { this->m_adapter.GetElementByNameCrc(0x1d775834)->m_typeId });
            }
        };
        using ClassInfoType = GenericClassWrapper;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    namespace Internal
    {
        //! Sets and maps first reflect their key wrapper and, for maps, their element pair.
        template<class C, Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType Kind, GenericKind Generic>
        class GenericAssociativeClassInfo : public GenericContainerClassInfo<C, VQStdAssociativeContainer<C, Kind>>
        {
        public:
            GenericAssociativeClassInfo()
            {
                using Adapter = VQStdAssociativeContainer<C, Kind>;
                // A set of int reports one argument id; a map from int to float reports int and
                // then float.
                VQStd::vector<Uuid> arguments{ VqTypeInfo<typename C::key_type>::Uuid() };
                VQStd::vector<GenericClassInfo*> first;
                // A map's elements are pairs, so the pair's info is requested here and reflected
                // before the map. The specialization for pairs stands further down, which works
                // because the name depends on a template parameter and is resolved on
                // instantiation.
                if constexpr (Adapter::IsMap)
                {
                    arguments.push_back(VqTypeInfo<typename C::mapped_type>::Uuid());
                    first.push_back(SerializeGenericTypeInfo<typename Adapter::ElementType>::GetGenericInfo());
                }
                // Added for sets and maps alike, so a set has one info to reflect first and a map
                // has two, the pair before the wrapper.
                first.push_back(SerializeGenericTypeInfo<RValueToLValueWrapper<typename C::key_type>>::GetGenericInfo());
                // Both lists are moved into the info and must not be used after this call.
                this->Init(this->MakeIdentity(Generic), &this->m_adapter, std::move(arguments), std::move(first));
            }
        };
    } // namespace Internal

    // The comparator and the allocator are not reported as arguments; the key is the only one.
    template<class K, class C, class A>
    struct SerializeGenericTypeInfo<std::set<K, C, A>>
    {
        using ContainerType = std::set<K, C, A>;
        using GenericClassSet = Internal::GenericAssociativeClassInfo<ContainerType,
            Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType::Set, Internal::GenericKind::Set>;
        using ClassInfoType = GenericClassSet;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // Differs from the ordered set only in the two enumerators, which select the adapter's
    // behaviour and the generic id.
    template<class K, class H, class E, class A>
    struct SerializeGenericTypeInfo<std::unordered_set<K, H, E, A>>
    {
        using ContainerType = std::unordered_set<K, H, E, A>;
        using GenericClassUnorderedSet = Internal::GenericAssociativeClassInfo<ContainerType,
            Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType::UnorderedSet, Internal::GenericKind::UnorderedSet>;
        using ClassInfoType = GenericClassUnorderedSet;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class K, class V, class C, class A>
    struct SerializeGenericTypeInfo<std::map<K, V, C, A>>
    {
        using ContainerType = std::map<K, V, C, A>;
        using GenericClassMap = Internal::GenericAssociativeClassInfo<ContainerType,
            Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType::Map, Internal::GenericKind::Map>;
        using ClassInfoType = GenericClassMap;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // Hash and equality types are not reported; the argument ids are those of K and V.
    template<class K, class V, class H, class E, class A>
    struct SerializeGenericTypeInfo<std::unordered_map<K, V, H, E, A>>
    {
        using ContainerType = std::unordered_map<K, V, H, E, A>;
        using GenericClassUnorderedMap = Internal::GenericAssociativeClassInfo<ContainerType,
            Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType::UnorderedMap, Internal::GenericKind::UnorderedMap>;
        using ClassInfoType = GenericClassUnorderedMap;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // Keys may repeat in this container. The info is built as for the other maps, and the adapter
    // learns of the difference through the AssociativeType.
    template<class K, class V, class H, class E, class A>
    struct SerializeGenericTypeInfo<std::unordered_multimap<K, V, H, E, A>>
    {
        using ContainerType = std::unordered_multimap<K, V, H, E, A>;
        using GenericClassUnorderedMultiMap = Internal::GenericAssociativeClassInfo<ContainerType,
            Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType::UnorderedMultiMap, Internal::GenericKind::UnorderedMultiMap>;
        using ClassInfoType = GenericClassUnorderedMultiMap;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class A, class B>
    struct SerializeGenericTypeInfo<std::pair<A, B>>
    {
        using ContainerType = std::pair<A, B>;
        class GenericClassPair : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdPairContainer<ContainerType>>
        {
        public:
            GenericClassPair()
            {
                // Listed in member order, so GetTemplatedTypeId(0) is the id of first and
                // GetTemplatedTypeId(1) that of second.
                this->Init(this->MakeIdentity(Internal::GenericKind::Pair), &this->m_adapter,
                    { this->m_adapter.MemberTypeId(0), this->m_adapter.MemberTypeId(1) });
            }
        };
        using ClassInfoType = GenericClassPair;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class... T>
    struct SerializeGenericTypeInfo<std::tuple<T...>>
    {
        using ContainerType = std::tuple<T...>;
        class GenericClassTuple : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdTupleContainer<ContainerType>>
        {
        public:
            // One argument is reported, whatever the number of members.
            GenericClassTuple()
            {
                // For a tuple of int, float and bool, GetNumTemplatedArguments gives 1 and
                // GetTemplatedTypeId(1) the null id, so the full member list has to come from the
                // adapter.
                this->Init(this->MakeIdentity(Internal::GenericKind::Tuple), &this->m_adapter,
                    { this->m_adapter.MemberTypeId(0) });
            }
        };
        using ClassInfoType = GenericClassTuple;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class... T>
    struct SerializeGenericTypeInfo<std::variant<T...>>
    {
        using ContainerType = std::variant<T...>;
        class GenericClassVariant
            : public Internal::GenericContainerClassInfo<ContainerType, VariantSerializationInternal::VQStdVariantContainer<ContainerType>>
        {
        public:
            GenericClassVariant()
            {
                // The ids follow the order of the alternatives, so an argument index is also the
                // variant's index. Pointers are stripped: variant<int*, float> reports int and
                // float. Asking a container alternative for its class id requests that
                // alternative's info while this one is being built.
                this->Init(this->MakeIdentity(Internal::GenericKind::Variant), &this->m_adapter,
                    { SerializeGenericTypeInfo<std::remove_pointer_t<T>>::GetClassTypeId()... });
            }
        };
        using ClassInfoType = GenericClassVariant;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    template<class T>
    struct SerializeGenericTypeInfo<std::optional<T>>
    {
        using ContainerType = std::optional<T>;
        class GenericClassOptional : public Internal::GenericContainerClassInfo<ContainerType, Internal::VQStdOptionalContainer<ContainerType>>
        {
        public:
            GenericClassOptional()
            {
                // The contained type's id is reported whether or not an object holds a value,
                // since the info describes the type.
                this->Init(this->MakeIdentity(Internal::GenericKind::Optional), &this->m_adapter,
                    { this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId });
            }
        };
        using ClassInfoType = GenericClassOptional;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    namespace Internal
    {
        // Shared by the three smart pointers below, which differ here only in their pointer type
        // and generic kind.
        template<class P, GenericKind Generic>
        class GenericSmartPtrClassInfo : public GenericContainerClassInfo<P, VQStdSmartPtrContainer<P>>
        {
        public:
            GenericSmartPtrClassInfo()
            {
                const Uuid pointee = this->m_adapter.GetElementByNameCrc(0x41405e39)->m_typeId;
                // The pointee's id is passed twice: as the template argument, and as the second id
                // that CanStoreType accepts, so the info of shared_ptr<X> also answers true for
                // the id of X.
                this->Init(this->MakeIdentity(Generic, {}, pointee), &this->m_adapter, { pointee });
            }
        };
    } // namespace Internal

    template<class T>
    struct SerializeGenericTypeInfo<std::shared_ptr<T>>
    {
        using ContainerType = std::shared_ptr<T>;
        using GenericClassSharedPtr = Internal::GenericSmartPtrClassInfo<ContainerType, Internal::GenericKind::SharedPtr>;
        using ClassInfoType = GenericClassSharedPtr;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // Covers unique_ptr with the default deleter only; one with a custom deleter is another type
    // and does not match.
    template<class T>
    struct SerializeGenericTypeInfo<std::unique_ptr<T>>
    {
        using ContainerType = std::unique_ptr<T>;
        using GenericClassUniquePtr = Internal::GenericSmartPtrClassInfo<ContainerType, Internal::GenericKind::UniquePtr>;
        using ClassInfoType = GenericClassUniquePtr;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

    // As with the other two pointers, the legacy id is left null and so becomes the specialized
    // id.
    template<class T>
    struct SerializeGenericTypeInfo<VQStd::intrusive_ptr<T>>
    {
        using ContainerType = VQStd::intrusive_ptr<T>;
        using GenericClassIntrusivePtr = Internal::GenericSmartPtrClassInfo<ContainerType, Internal::GenericKind::IntrusivePtr>;
        using ClassInfoType = GenericClassIntrusivePtr;
        VQ_GENERIC_TYPE_INFO_COMMON(ContainerType)
    };

#undef VQ_GENERIC_TYPE_INFO_COMMON
} // namespace VQ
