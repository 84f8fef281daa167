#pragma once
// The reflection context that records how every storable type is stored: its
// class data, fields, base classes, versions and converters, factory,
// serializer, container adapter, event hooks and attributes. Types fill it
// from their static Reflect through Class<T, Bases...>() and Enum<E>(); with
// the removing-reflection flag set the same calls take the records out.
//
// The builder templates only gather what the compiler knows about a type and
// hand it to the non-template halves in SerializeContext.cpp.
// No lock: reflection runs on one thread while nobody reads; lookups change
// nothing and may then run on several threads.

#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/ErrorHandler.h>
#include <VqCore/Serialization/InstanceFactory.h>

#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace VQ
{
    class EditContext;

    namespace Serialize
    {
        class GlobalGenericClassInfo;
        class EnumerateInstanceCallContext;
        class ClassLookupCache;
    } // namespace Serialize

    //! The generic class info of a template type; null for every other type.
    //! Template families specialize it.
    template<class T>
    struct SerializeGenericTypeInfo
    {
        static GenericClassInfo* GetGenericInfo() { return nullptr; }
        static Uuid GetClassTypeId() { return VqTypeInfo<T>::Uuid(); }
    };

    using DeprecatedNameVisitor = VQStd::function<void(const VQStd::function<void(std::string_view)>&)>;

    namespace Internal
    {
        template<class T>
        concept HasDeprecatedTypeNames = requires(const VQStd::function<void(std::string_view)>& visit) {
            T::TYPEINFO_DeprecatedTypeNames(visit);
        };

        //! Calls its argument once per former name of T (classes list them in TYPEINFO_DeprecatedTypeNames).
        template<class T>
        DeprecatedNameVisitor GetDeprecatedNameVisitor()
        {
            if constexpr (HasDeprecatedTypeNames<T>)
            {
                return [](const VQStd::function<void(std::string_view)>& visit) { T::TYPEINFO_DeprecatedTypeNames(visit); };
            }
            else
            {
                return [](const VQStd::function<void(std::string_view)>&) {};
            }
        }

        //! A vector declares a copy constructor even when its elements (owning
        //! pointers, say) cannot be copied; look through it.
        template<class T>
        struct IsCopyable : std::is_copy_constructible<T>
        {
        };
        template<class T, class A>
        struct IsCopyable<std::vector<T, A>> : IsCopyable<T>
        {
        };

        template<class T>
        Serialize::AnyCreator GetAnyCreator()
        {
            if constexpr (std::is_default_constructible_v<T> && IsCopyable<T>::value)
            {
                // The any names its content by std::type_info only; record the id the context knows it by.
                Serialize::RecordAnyType<T>(VqTypeInfo<T>::Uuid());
                return [](SerializeContext*) { return VQStd::any(T{}); };
            }
            else
            {
                return {};
            }
        }

        //! Copies source into destination, a default object of the class, through the context; asserts
        //! with the class's name and answers false when the context does not hold the class.
        bool CloneAnyHeldObject(SerializeContext* context, const Uuid& typeId, const char* typeName, void* destination, const void* source);

        //! What an any holds for a reflected class that cannot be copied member by member (it owns its
        //! children, say): copying the any clones the object through the serialize context that made it.
        template<class T>
        class ClonedAnyValue
        {
        public:
            explicit ClonedAnyValue(SerializeContext* context)
                : m_context(context)
                , m_object(new T())
            {
            }
            ClonedAnyValue(const ClonedAnyValue& other)
                : m_context(other.m_context)
            {
                if (other.m_object)
                {
                    std::unique_ptr<T> copy(new T());
                    if (CloneAnyHeldObject(m_context, VqTypeInfo<T>::Uuid(), VqTypeInfo<T>::Name(), copy.get(), other.m_object.get()))
                    {
                        m_object = std::move(copy);
                    }
                }
            }
            ClonedAnyValue(ClonedAnyValue&&) noexcept = default;
            ClonedAnyValue& operator=(const ClonedAnyValue&) = delete;
            ClonedAnyValue& operator=(ClonedAnyValue&&) noexcept = default;
            ~ClonedAnyValue() = default;

            //! Null after a copy that the context could not make.
            T* Get() const { return m_object.get(); }

        private:
            SerializeContext* m_context;
            std::unique_ptr<T> m_object;
        };

        //! The any creator of a reflected class: a plain copy where the class has one, else a clone.
        template<class T>
        Serialize::AnyCreator GetClassAnyCreator()
        {
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> && std::is_destructible_v<T> &&
                          !IsCopyable<T>::value)
            {
                Serialize::RecordAnyType(typeid(ClonedAnyValue<T>), VqTypeInfo<T>::Uuid(),
                    [](VQStd::any& value) -> void*
                    {
                        auto* held = VQStd::any_cast<ClonedAnyValue<T>>(&value);
                        return held ? held->Get() : nullptr;
                    });
                return [](SerializeContext* context) { return VQStd::any(ClonedAnyValue<T>(context)); };
            }
            else
            {
                return GetAnyCreator<T>();
            }
        }

        template<class T>
        Serialize::IObjectFactory* GetDefaultFactory()
        {
            if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
            {
                return nullptr;
            }
            else
            {
                return &Serialize::InstanceFactory<T>::GetInstance();
            }
        }

        template<class Derived, class Base>
        std::size_t BaseClassOffset()
        {
            // Any non-null address: only the adjustment the conversion makes is read.
            alignas(Derived) static unsigned char probe[sizeof(Derived)];
            auto* derived = reinterpret_cast<Derived*>(probe);
            return static_cast<std::size_t>(
                reinterpret_cast<unsigned char*>(static_cast<Base*>(derived)) - reinterpret_cast<unsigned char*>(derived));
        }

        template<class C, class T>
        std::size_t MemberOffset(T C::*member)
        {
            alignas(C) static unsigned char probe[sizeof(C)];
            auto* object = reinterpret_cast<C*>(probe);
            return static_cast<std::size_t>(
                reinterpret_cast<unsigned char*>(&(object->*member)) - reinterpret_cast<unsigned char*>(object));
        }

        template<class T>
        struct UnderlyingTypeId
        {
            static Uuid Get() { return VqTypeInfo<T>::Uuid(); }
        };
        template<class T>
            requires std::is_enum_v<T>
        struct UnderlyingTypeId<T>
        {
            static Uuid Get() { return VqTypeInfo<std::underlying_type_t<T>>::Uuid(); }
        };
    } // namespace Internal

    class SerializeContext : public ReflectContext
    {
    public:
        VQ_RTTI(SerializeContext, "{83482F97-84DA-4FD4-BF9E-7FE34C8E091F}", ReflectContext)

        using ClassData = Serialize::ClassData;
        using ClassElement = Serialize::ClassElement;
        using IObjectFactory = Serialize::IObjectFactory;
        using IDataSerializer = Serialize::IDataSerializer;
        using IDataSerializerPtr = Serialize::IDataSerializerPtr;
        using IEventHandler = Serialize::IEventHandler;
        using IDataContainer = Serialize::IDataContainer;
        using IDataConverter = Serialize::IDataConverter;
        using DataPatchUpgrade = Serialize::DataPatchUpgrade;
        using DataPatchNameUpgrade = Serialize::DataPatchNameUpgrade;
        using DataPatchUpgradeHandler = Serialize::DataPatchUpgradeHandler;
        using NodeUpgradeSortFunctor = Serialize::NodeUpgradeSortFunctor;
        using GlobalGenericClassInfo = Serialize::GlobalGenericClassInfo;
        using VersionConverter = Serialize::VersionConverter;
        using AnyCreator = Serialize::AnyCreator;

        using ErrorHandler = Serialize::ErrorHandler;
        using DbgStackEntry = Serialize::DbgStackEntry;

        class BuilderBase;
        class ClassBuilder;
        class EnumBuilder;

        enum EnumerationAccessFlags : unsigned int
        {
            ENUM_ACCESS_FOR_READ = 0,
            ENUM_ACCESS_FOR_WRITE = 1 << 0, //!< event handlers see OnWriteBegin/OnWriteEnd
            ENUM_ACCESS_HOLD = 1 << 1, //!< the end hook is left to the caller
        };

        //! (instance, class data, class element or null for the root); false skips the instance's fields.
        using BeginElemEnumCB = VQStd::function<bool(void*, const ClassData*, const ClassElement*)>;
        //! Its answer becomes the visit's answer.
        using EndElemEnumCB = VQStd::function<bool()>;
        //! (class data or null, type id); false stops the query.
        using TypeInfoCB = VQStd::function<bool(const ClassData*, const Uuid&)>;

        //! The state of one clone walk.
        struct ObjectCloneData
        {
            struct ParentInfo
            {
                void* m_ptr = nullptr;
                void* m_reservePtr = nullptr;
                const ClassData* m_classData = nullptr;
                std::size_t m_containerIndexCounter = 0;
            };

            void* m_ptr = nullptr;
            VQStd::vector<ParentInfo> m_parentStack;
        };

        //! With registerBuiltInTypes the fundamental types are reflected with their serializers.
        explicit SerializeContext(bool registerBuiltInTypes = true, bool createEditContext = false);
        ~SerializeContext() override;

        bool IsTypeReflected(Uuid typeId) const override;

        template<class T, class... Bases>
        ClassBuilder Class();
        template<class T, class... Bases>
        ClassBuilder Class(IObjectFactory* factory);

        template<class E>
        EnumBuilder Enum();
        template<class E>
        EnumBuilder Enum(IObjectFactory* factory);

        ClassBuilder ReflectClassInternal(const char* name, const Uuid& typeId, IObjectFactory* factory,
            const DeprecatedNameVisitor& deprecatedNameVisitor, const IRttiHelper* rttiHelper, AnyCreator anyCreator);
        ClassBuilder UnreflectClassInternal(const char* name, const Uuid& typeId, const DeprecatedNameVisitor& deprecatedNameVisitor);

        //! Registers ready-made class data; an id already registered keeps its data.
        ClassBuilder RegisterType(const Uuid& typeId, ClassData&& classData, AnyCreator anyCreator = {});
        bool UnregisterType(const Uuid& typeId);

        //! A type id whose stored data only the converter can turn into something current.
        void ClassDeprecate(const char* name, const Uuid& typeId, VersionConverter converter = nullptr);

        //! Current names first, then former names.
        VQStd::vector<Uuid> FindClassId(u32 classNameCrc) const;

        void RegisterGenericClassInfo(const Uuid& typeId, GenericClassInfo* genericClassInfo, const AnyCreator& anyCreator);
        void RemoveGenericClassInfo(GenericClassInfo* genericClassInfo);
        //! The first info under the id, the id first translated from a legacy id when absent.
        GenericClassInfo* FindGenericClassInfo(const Uuid& typeId) const;

        //! Takes over an adapter for the context's lifetime.
        void RegisterDataContainer(VQStd::unique_ptr<IDataContainer> dataContainer);

        VQStd::any CreateAny(const Uuid& typeId);

        const ClassData* FindClassData(const Uuid& typeId, const ClassData* parent = nullptr, u32 elementNameCrc = 0) const;
        //! The underlying integer type of an enum recorded by a field, else the id itself.
        Uuid GetUnderlyingTypeId(const Uuid& enumTypeId) const;

        bool CanDowncast(const Uuid& fromClassId, const Uuid& toClassId, const IRttiHelper* fromClassHelper = nullptr,
            const IRttiHelper* toClassHelper = nullptr) const;
        void* DownCast(void* instance, const Uuid& fromClassId, const Uuid& toClassId, const IRttiHelper* fromClassHelper = nullptr,
            const IRttiHelper* toClassHelper = nullptr) const;

        bool EnumerateInstanceConst(Serialize::EnumerateInstanceCallContext* callContext, const void* instance, const Uuid& typeId,
            const ClassData* classData, const ClassElement* classElement) const;
        bool EnumerateInstance(Serialize::EnumerateInstanceCallContext* callContext, void* instance, Uuid typeId, const ClassData* classData,
            const ClassElement* classElement) const;
        bool EnumerateInstanceConst(const void* instance, const Uuid& typeId, const BeginElemEnumCB& beginElemCB, const EndElemEnumCB& endElemCB,
            unsigned int accessFlags, const ClassData* classData, const ClassElement* classElement, ErrorHandler* errorHandler) const;
        bool EnumerateInstance(void* instance, const Uuid& typeId, const BeginElemEnumCB& beginElemCB, const EndElemEnumCB& endElemCB,
            unsigned int accessFlags, const ClassData* classData, const ClassElement* classElement, ErrorHandler* errorHandler) const;

        //! A new deep copy made with the class factories, owned by the caller; null when nothing could be made.
        void* CloneObject(const void* instance, const Uuid& typeId);
        //! Deep-copies source into an existing object of the same type.
        void CloneObjectInplace(void* destination, const void* source, const Uuid& typeId);

        bool BeginCloneElement(void* sourceElement, const ClassData* classData, const ClassElement* classElement, ObjectCloneData* cloneData,
            ErrorHandler* errorHandler, VQStd::vector<u8>* scratchBuffer);
        bool BeginCloneElementInplace(void* destinationRoot, void* sourceElement, const ClassData* classData, const ClassElement* classElement,
            ObjectCloneData* cloneData, ErrorHandler* errorHandler, VQStd::vector<u8>* scratchBuffer);
        bool EndCloneElement(ObjectCloneData* cloneData);

        //! Classes deriving from the type, by RTTI or by a declared base-class element.
        void EnumerateDerived(const TypeInfoCB& callback, const Uuid& classId, const Uuid& typeId) const;
        //! The type's base classes: declared ones with their class data, then RTTI-only ones by id.
        void EnumerateBase(const TypeInfoCB& callback, const Uuid& typeId);
        void EnumerateAll(const TypeInfoCB& callback, bool includeGenerics = false) const;
        static void EnumerateBaseRTTIEnumCallback(const Uuid& typeId, void* userData);

        //! Hands the class data to the edit context, when there is one, so that its edit data goes too.
        void RemoveClassData(ClassData* classData);

        //! The context's edit context, made on the first call.
        EditContext* CreateEditContext();
        //! Null until CreateEditContext.
        EditContext* GetEditContext() const { return m_editContext; }
        void DestroyEditContext();

        //! Drops this context's registration with the process-wide generic class info module.
        void CleanupModuleGenericClassInfo();


    private:
        friend class Serialize::GlobalGenericClassInfo;
        friend class Serialize::ClassLookupCache;
        friend class BuilderBase;
        friend class ClassBuilder;
        friend class EnumBuilder;

        using ClassTable = VQStd::unordered_map<Uuid, ClassData>;
        using NameIndex = std::unordered_multimap<u32, Uuid, std::hash<u32>, std::equal_to<u32>,
            VQStd::allocator_adapter<std::pair<const u32, Uuid>>>;
        using UuidMultiMap = std::unordered_multimap<Uuid, Uuid, std::hash<Uuid>, std::equal_to<Uuid>,
            VQStd::allocator_adapter<std::pair<const Uuid, Uuid>>>;
        //! Infos per specialized id in order of registration, so that look-ups find the first.
        using GenericClassTable = VQStd::unordered_map<Uuid, VQStd::vector<GenericClassInfo*>>;

        //! Appends one base-class element (at most three: "BaseClass1" to "BaseClass3").
        void AddBaseClassElement(ClassData* classData, std::size_t baseIndex, const Uuid& baseTypeId, std::size_t dataSize,
            std::size_t offset, const IRttiHelper* rttiHelper);
        EnumBuilder ReflectEnumInternal(const char* name, const Uuid& typeId, const Uuid& underlyingTypeId, IObjectFactory* factory,
            IDataSerializer* enumSerializer, AnyCreator anyCreator);
        EnumBuilder UnreflectEnumInternal(const char* name, const Uuid& typeId);
        //! True, and one refused description fewer, when a removal pass matches a refused description.
        bool TakeRefusedReflection(const Uuid& typeId);
        void EraseNameIndexEntry(NameIndex& index, u32 nameCrc, const Uuid& typeId);
        //! Voids what look-up caches remember: called by every change of the class, generic, legacy and enum tables.
        void TablesChanged() { ++m_tableRevision; }

        ClassTable m_uuidMap;
        NameIndex m_classNameToUuid;
        NameIndex m_deprecatedNameToUuid;
        GenericClassTable m_uuidGenericMap;
        UuidMultiMap m_legacySpecializeTypeIdToTypeIdMap;
        VQStd::unordered_map<Uuid, AnyCreator> m_uuidAnyCreationMap;
        VQStd::unordered_map<Uuid, Uuid> m_enumTypeIdToUnderlyingTypeIdMap;
        VQStd::vector<VQStd::unique_ptr<IDataContainer>> m_dataContainers;
        VQStd::unordered_set<Serialize::GlobalGenericClassInfo*> m_perModuleSet;
        //! Descriptions of a registered type id that were refused, each to be matched by one removal pass
        //! that leaves the type in place for the description that stands.
        VQStd::unordered_map<Uuid, u32> m_refusedReflections;
        EditContext* m_editContext = nullptr;
        //! Starts at 1, so that a cache entry of revision 0 is always empty.
        u64 m_tableRevision = 1;
    };

    //! What the class and enum builders share: the class being built and the attribute target.
    class SerializeContext::BuilderBase
    {
    public:
        //! The class data being built; null for a builder that changes nothing.
        ClassData* GetClassData() const { return m_classData; }

    protected:
        BuilderBase(SerializeContext* context, ClassData* classData);
        BuilderBase(const BuilderBase&) = delete;
        BuilderBase& operator=(const BuilderBase&) = delete;
        BuilderBase(BuilderBase&& other) noexcept;
        ~BuilderBase() = default;

        bool IsActive() const { return m_classData && !m_context->IsRemovingReflection(); }
        void SetVersion(unsigned int version, VersionConverter converter);
        void SetSerializer(IDataSerializerPtr serializer, bool isEnum);
        void SetEventHandler(IEventHandler* eventHandler);
        void SetDataContainer(IDataContainer* dataContainer);
        void SetPersistentId(Serialize::PersistentIdFunction persistentId);
        //! Takes the attribute over; asserts when there is no target.
        void AppendAttribute(AttributeId attributeId, ::VQ::Attribute* attribute);

        SerializeContext* m_context;
        ClassData* m_classData;
        Serialize::AttributeArray* m_currentAttributes;
    };

    class SerializeContext::ClassBuilder : public BuilderBase
    {
    public:
        ClassBuilder(SerializeContext* context, ClassData* classData)
            : BuilderBase(context, classData)
        {
        }
        ClassBuilder(ClassBuilder&& other) noexcept = default;
        //! Reports a class that ends up with both a serializer and elements.
        ~ClassBuilder();

        ClassBuilder* operator->() { return this; }

        template<class C, class T>
        ClassBuilder* Field(const char* name, T C::*member, std::initializer_list<AttributePair> attributes = {});

        ClassBuilder* FieldImpl(std::initializer_list<AttributePair> attributes, const char* className, const Uuid& classTypeId,
            const char* name, const Uuid& typeId, std::size_t offset, std::size_t dataSize, bool isPointer, bool isEnum,
            const Uuid& underlyingTypeId, const IRttiHelper* rttiHelper, GenericClassInfo* genericClassInfo, AnyCreator anyCreator);

        template<class V>
        ClassBuilder* Attribute(AttributeId attributeId, V&& value)
        {
            if (IsActive())
            {
                AppendAttribute(attributeId, m_currentAttributes ? Internal::CreateAttribute(std::forward<V>(value)) : nullptr);
            }
            return this;
        }

        ClassBuilder* Version(unsigned int version, VersionConverter converter = nullptr)
        {
            SetVersion(version, converter);
            return this;
        }
        ClassBuilder* Serializer(IDataSerializerPtr serializer)
        {
            SetSerializer(std::move(serializer), false);
            return this;
        }
        //! The caller keeps ownership.
        ClassBuilder* Serializer(IDataSerializer* serializer);
        //! Stored as an element without any data.
        ClassBuilder* SerializeWithNoData();
        ClassBuilder* EventHandler(IEventHandler* eventHandler)
        {
            SetEventHandler(eventHandler);
            return this;
        }
        ClassBuilder* DataContainer(IDataContainer* dataContainer)
        {
            SetDataContainer(dataContainer);
            return this;
        }
        ClassBuilder* PersistentId(Serialize::PersistentIdFunction persistentId)
        {
            SetPersistentId(persistentId);
            return this;
        }
        ClassBuilder* SerializerDoSave(Serialize::SerializerDoSaveFunction doSave);
        ClassBuilder* NameChange(unsigned int fromVersion, unsigned int toVersion, std::string_view oldFieldName,
            std::string_view newFieldName);
    };

    template<class T, class... Bases>
    SerializeContext::ClassBuilder SerializeContext::Class()
    {
        return Class<T, Bases...>(Internal::GetDefaultFactory<T>());
    }

    template<class T, class... Bases>
    SerializeContext::ClassBuilder SerializeContext::Class(IObjectFactory* factory)
    {
        static_assert(sizeof...(Bases) <= 3, "At most three base classes are stored");
        const char* name = VqTypeInfo<T>::Name();
        const Uuid typeId = VqTypeInfo<T>::Uuid();
        if (IsRemovingReflection())
        {
            return UnreflectClassInternal(name, typeId, Internal::GetDeprecatedNameVisitor<T>());
        }
        ClassBuilder builder = ReflectClassInternal(
            name, typeId, factory, Internal::GetDeprecatedNameVisitor<T>(), Internal::GetRttiHelperOrNull<T>(), Internal::GetClassAnyCreator<T>());
        std::size_t baseIndex = 0;
        (AddBaseClassElement(builder.GetClassData(), baseIndex++, VqTypeInfo<Bases>::Uuid(), sizeof(Bases),
             Internal::BaseClassOffset<T, Bases>(), Internal::GetRttiHelperOrNull<Bases>()),
            ...);
        return builder;
    }

    template<class C, class T>
    SerializeContext::ClassBuilder* SerializeContext::ClassBuilder::Field(
        const char* name, T C::*member, std::initializer_list<AttributePair> attributes)
    {
        using ValueType = std::remove_pointer_t<T>;
        using GenericInfo = SerializeGenericTypeInfo<ValueType>;
        GenericClassInfo* genericInfo = GenericInfo::GetGenericInfo();
        const Uuid typeId = genericInfo && genericInfo->GetClassData() ? genericInfo->GetClassData()->m_typeId : GenericInfo::GetClassTypeId();
        return FieldImpl(attributes, VqTypeInfo<C>::Name(), VqTypeInfo<C>::Uuid(), name, typeId, Internal::MemberOffset(member),
            sizeof(T), std::is_pointer_v<T>, std::is_enum_v<ValueType>, Internal::UnderlyingTypeId<ValueType>::Get(),
            Internal::GetRttiHelperOrNull<ValueType>(), genericInfo, Internal::GetAnyCreator<ValueType>());
    }
} // namespace VQ

#include <VqCore/Serialization/SerializeContextEnum.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
