#pragma once
// The serialize context's records: one ClassData per stored type, one
// ClassElement per reflected field or base class, and the GenericClassInfo
// interface that describes one instantiation of a template type. Names are
// pointers to static texts; nothing here copies them.

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/DataPatchUpgrade.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <cstddef>

namespace VQ
{
    class GenericClassInfo;

    namespace Edit
    {
        struct ClassData;
        struct ElementData;
    } // namespace Edit

    namespace Internal
    {
        //! The run-time type helper of a polymorphic reflected type; null for other types.
        template<class T>
        const IRttiHelper* GetRttiHelperOrNull()
        {
            if constexpr (HasFullRtti<T>)
            {
                return GetRttiHelper<T>();
            }
            else
            {
                return nullptr;
            }
        }
    } // namespace Internal

    namespace Serialize
    {
        using AttributeSharedPair = VQ::AttributeSharedPair;
        using AttributeArray = VQStd::vector<AttributeSharedPair>;

        //! Name hash of the serialize context: A-Z lowered; null or empty text gives 0.
        u32 NameCrc(const char* name);

        class ClassElement
        {
        public:
            VQ_RTTI(ClassElement, "{7D386902-A1D9-4525-8284-F68435FE1D05}")

            enum Flags : u32
            {
                FLG_POINTER = 1 << 0, //!< the field is a pointer to the stored type
                FLG_BASE_CLASS = 1 << 1, //!< the element is a base class
                FLG_DYNAMIC_FIELD = 1 << 3, //!< synthetic element carrying a dynamic serializable field's value
            };

            enum AttributeOwnership : u32
            {
                AttributeOwnership_None = 0,
                AttributeOwnership_Parent = 1, //!< the element owns its attribute references
                AttributeOwnership_Self = 2, //!< the element is a copy
            };

            ClassElement() = default;
            ClassElement(const ClassElement& other);
            ClassElement(ClassElement&& other) noexcept = default;
            //! Copies every field, shares the attributes and marks the element a copy.
            ClassElement& operator=(const ClassElement& other);
            ClassElement& operator=(ClassElement&& other) noexcept = default;
            virtual ~ClassElement();

            void ClearAttributes();
            //! The attribute of the first entry with that id.
            Attribute* FindAttribute(AttributeId attributeId) const;

            const char* m_name = "";
            u32 m_nameCrc = 0;
            Uuid m_typeId;
            std::size_t m_dataSize = 0;
            std::size_t m_offset = 0;
            const IRttiHelper* m_azRtti = nullptr;
            GenericClassInfo* m_genericClassInfo = nullptr;
            Edit::ElementData* m_editData = nullptr;
            AttributeArray m_attributes;
            u32 m_attributeOwnership = AttributeOwnership_None;
            u32 m_flags = 0;
        };

        using VersionConverter = bool (*)(SerializeContext& context, DataElementNode& node);
        using PersistentIdFunction = u64 (*)(const void* instance);
        using SerializerDoSaveFunction = bool (*)(const void* instance);
        using AnyCreator = VQStd::function<VQStd::any(SerializeContext*)>;

        class ClassData
        {
        public:
            VQ_RTTI(ClassData, "{20EB8E2E-D807-4039-84E2-CE37D7647CD4}")

            ClassData() = default;
            ClassData(const ClassData&) = delete;
            ClassData& operator=(const ClassData&) = delete;
            ClassData(ClassData&& other) noexcept = default;
            ClassData& operator=(ClassData&& other) noexcept = default;
            virtual ~ClassData();

            //! Version 0, the serializer held without ownership, every other field empty.
            template<class T>
            static ClassData Create(const char* name, const Uuid& typeId, IObjectFactory* factory,
                IDataSerializer* serializer = nullptr, IDataContainer* container = nullptr)
            {
                return CreateImpl(name, typeId, factory, serializer, container, Internal::GetRttiHelperOrNull<T>());
            }
            static ClassData CreateImpl(const char* name, const Uuid& typeId, IObjectFactory* factory, IDataSerializer* serializer,
                IDataContainer* container, const IRttiHelper* rttiHelper);

            bool IsDeprecated() const { return m_version == VersionClassDeprecated; }

            //! The class's own function, else the first answer of its leading base classes.
            PersistentIdFunction GetPersistentId(const SerializeContext& context) const;

            //! The class's own type is answered here; other types go to the data converter.
            bool CanConvertFromType(const Uuid& convertibleTypeId, SerializeContext& context) const;
            bool ConvertFromType(void*& convertibleTypePtr, const Uuid& classId, void* classPtr, SerializeContext& context) const;

            //! Releases the class's and the non-owning elements' attribute references.
            void ClearAttributes();
            //! The attribute of the first entry with that id.
            Attribute* FindAttribute(AttributeId attributeId) const;

            static constexpr unsigned int VersionClassDeprecated = 0xFFFFFFFF;

            const char* m_name = nullptr;
            Uuid m_typeId;
            unsigned int m_version = 0;
            VersionConverter m_converter = nullptr;
            IObjectFactory* m_factory = nullptr;
            PersistentIdFunction m_persistentId = nullptr;
            SerializerDoSaveFunction m_doSave = nullptr;
            IDataSerializerPtr m_serializer{ nullptr, IDataSerializer::CreateNoDeleteDeleter() };
            IEventHandler* m_eventHandler = nullptr;
            IDataContainer* m_container = nullptr;
            const IRttiHelper* m_azRtti = nullptr;
            IDataConverter* m_dataConverter = nullptr;
            Edit::ClassData* m_editData = nullptr;
            VQStd::vector<ClassElement> m_elements;
            DataPatchUpgradeHandler m_dataPatchUpgrader;
            AttributeArray m_attributes;
        };
    } // namespace Serialize

    //! One instantiation of a template type (container, smart pointer, pair...).
    class GenericClassInfo
    {
    public:
        virtual ~GenericClassInfo() = default;
        virtual Serialize::ClassData* GetClassData() = 0;
        virtual std::size_t GetNumTemplatedArguments() = 0;
        virtual Uuid GetTemplatedTypeId(std::size_t element) = 0;
        virtual Uuid GetSpecializedTypeId() const = 0;
        virtual Uuid GetGenericTypeId() const = 0;
        //! Registers the info with the context and reflects the argument types.
        virtual void Reflect(SerializeContext* context) = 0;
        //! True for the specialized, the generic and the legacy specialized type id.
        virtual bool CanStoreType(const Uuid& typeId) const;
        virtual Uuid GetLegacySpecializedTypeId() const = 0;
    };
} // namespace VQ
