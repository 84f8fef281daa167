#pragma once
// Editor metadata of reflected classes: per class a display name, a
// description and the edit elements in edit order (data elements bound to a
// serialized field, UI elements such as groups), each with its attributes.
// The edit context belongs to one serialize context, which creates it,
// destroys it and tells it when a class goes away (RemoveClassData).

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <atomic>

namespace VQ
{
    namespace Edit
    {
        struct ElementData
        {
            // Dynamic edit-data providers hand elements out through function attributes.
            VQ_TYPE_INFO(ElementData, "{61D6252A-44F2-4A46-8E30-DA195BA807CB}")

            //! Deletes every attribute and empties the list.
            void ClearAttributes();
            Attribute* FindAttribute(AttributeId attributeId) const;

            Crc32 m_elementId = 0;
            const char* m_description = nullptr;
            const char* m_name = nullptr; //!< null for UI elements
            const char* m_deprecatedName = nullptr;
            Serialize::ClassElement* m_serializeClassElement = nullptr; //!< null for UI elements
            VQStd::vector<AttributePair> m_attributes;
        };

        //! Gives the edit data of a value inside an owner object whose class cannot describe it in advance
        //! (a script's properties, say): the owner object, the value and the value's type in; the element
        //! to show the value with, or null.
        using EditDataProvider = const ElementData* (*)(const void* ownerPtr, const void* elementPtr, const Uuid& elementType);

        struct ClassData
        {
            const ElementData* FindElementData(AttributeId elementId) const;
            //! Unbinds every element from its class element and deletes its attributes.
            void ClearElements();
            //! Only unbinds the elements from their class elements: for a record that must live a little longer.
            void UnlinkElements();

            const char* m_name = nullptr;
            const char* m_description = nullptr;
            Serialize::ClassData* m_classData = nullptr;
            VQStd::list<ElementData> m_elements;
            //! Set by a "DynamicEditDataProvider" attribute on any element of the class; it serves
            //! the values below an object of this class that have no edit data of their own.
            EditDataProvider m_editDataProvider = nullptr;
        };

        //! The layout every enum constant shares, whatever its enum: the JSON serializer of enum
        //! constants serves all enums through it and reads and writes the value as 64 bits.
        struct EnumConstantLayout
        {
            u64 m_value = 0;
            VQStd::string m_description;
        };

        //! One value of an enumeration with its display text.
        template<class E>
        struct EnumConstant
        {
            VQ_TYPE_INFO_TEMPLATE(EnumConstant, "{4CDFEE70-7271-4B27-833B-F8F72AA64C40}", E)
            static_assert(sizeof(E) <= sizeof(u64), "Enum constants hold values of at most 64 bits.");
            EnumConstant() = default;
            EnumConstant(E value, const char* description)
                : m_storedValue(static_cast<u64>(static_cast<std::underlying_type_t<E>>(value)))
                , m_description(description ? description : "")
            {
            }
            // The value is kept in all 64 bits, sign-extended, so that the shared layout reads it whole;
            // the enum member reads the low bytes of that value.
            union
            {
                u64 m_storedValue = 0;
                E m_value;
            };
            VQStd::string m_description;
        };

        //! True when the class's "SystemComponentTags" attribute holds one of the required tags;
        //! the default when the class has no such attribute.
        bool SystemComponentTagsMatchesAtLeastOneTag(
            const Serialize::ClassData* classData, const VQStd::vector<Crc32>& requiredTags, bool defaultValue);
        //! The type ids of all serialized classes whose tags match at least one required tag.
        void GetComponentUuidsWithSystemComponentTag(
            const SerializeContext* context, const VQStd::vector<Crc32>& requiredTags, VQStd::unordered_set<Uuid>& componentUuids);

        struct TypeVisitor
        {
            VQStd::function<bool(const ClassData&)> m_classVisitor = [](const ClassData&) { return false; };
            VQStd::function<bool(const Uuid&, const ElementData&)> m_enumVisitor = [](const Uuid&, const ElementData&) { return false; };
        };

        enum VisitFlags : u32
        {
            VisitClasses = 1,
            VisitEnums = 2,
        };
    } // namespace Edit

    class EditContext
    {
    public:
        class ClassBuilder;

        //! The state of one walk in edit order; the element callback walks one container element.
        class EnumerateInstanceCallContext
        {
        public:
            EnumerateInstanceCallContext(const SerializeContext::BeginElemEnumCB& beginElemCB, const SerializeContext::EndElemEnumCB& endElemCB,
                const EditContext* context, unsigned int accessFlags, Serialize::ErrorHandler* errorHandler);
            EnumerateInstanceCallContext(const EnumerateInstanceCallContext&) = delete;
            EnumerateInstanceCallContext& operator=(const EnumerateInstanceCallContext&) = delete;

            SerializeContext::BeginElemEnumCB m_beginElemCB;
            SerializeContext::EndElemEnumCB m_endElemCB;
            unsigned int m_accessFlags;
            Serialize::ErrorHandler* m_errorHandler;
            Serialize::IDataContainer::ElementCB m_elementCallback;

        private:
            Serialize::ErrorHandler m_defaultErrorHandler;
        };

        explicit EditContext(SerializeContext& serializeContext);
        EditContext(const EditContext&) = delete;
        EditContext& operator=(const EditContext&) = delete;
        ~EditContext();

        template<class T>
        ClassBuilder Class(const char* name, const char* description);

        void RemoveClassData(Serialize::ClassData* classData);
        const Edit::ElementData* GetEnumElementData(const Uuid& enumTypeId) const;
        SerializeContext& GetSerializeContext() { return m_serializeContext; }
        const SerializeContext& GetSerializeContext() const { return m_serializeContext; }
        void EnumerateAll(const Edit::TypeVisitor& visitor, u32 flags = Edit::VisitClasses | Edit::VisitEnums) const;

        //! Walks an instance in edit order: classes with an edit record by their elements, others by their fields.
        bool EnumerateInstance(EnumerateInstanceCallContext* callContext, void* instance, Uuid typeId,
            const Serialize::ClassData* classData, const Serialize::ClassElement* classElement) const;
        bool EnumerateInstanceConst(EnumerateInstanceCallContext* callContext, const void* instance, const Uuid& typeId,
            const Serialize::ClassData* classData, const Serialize::ClassElement* classElement) const;

        //! Whether a walk stands in this edit context's records: a class visit of EnumerateAll, or an instance walk
        //! of this thread over its serialize context.
        bool IsBeingWalked() const;

        //! The class half of Class: a builder that does nothing when the class is not serialized.
        ClassBuilder ClassInternal(const char* typeName, Serialize::ClassData* classData, const char* name, const char* description);

    private:
        //! Lists the data elements whose type is an associative (or a sequence) container.
        void LogReflectedContainerFields(bool associative) const;
        void LogAssociativeContainerFields(const ConsoleCommandContainer&) { LogReflectedContainerFields(true); }
        void LogSequenceContainerFields(const ConsoleCommandContainer&) { LogReflectedContainerFields(false); }

        VQStd::list<Edit::ClassData> m_classData;
        //! Counts one walk over the records (a class visit, or one level of an instance walk) while it lives;
        //! the last walk to end erases the records removed meanwhile.
        class WalkScope
        {
        public:
            explicit WalkScope(const EditContext& context);
            ~WalkScope();
            WalkScope(const WalkScope&) = delete;
            WalkScope& operator=(const WalkScope&) = delete;

        private:
            const EditContext& m_context;
        };

        //! Walks in progress: records removed meanwhile are unhooked at once and erased after the walk. Walks only
        //! read, and several threads may walk at once: the count is kept exactly.
        mutable std::atomic<int> m_classWalks{ 0 };
        mutable std::atomic<bool> m_removedDuringWalk{ false };
        VQStd::unordered_map<Uuid, Edit::ElementData> m_enumData;
        SerializeContext& m_serializeContext;
        VQStd::vector<VQStd::unique_ptr<ConsoleFunctor<EditContext, false>>> m_consoleCommands;
    };

    class EditContext::ClassBuilder
    {
    public:
        ClassBuilder(EditContext* context, Serialize::ClassData* classData, Edit::ClassData* editClassData)
            : m_context(context)
            , m_classData(classData)
            , m_editClassData(editClassData)
        {
        }

        ClassBuilder* operator->() { return this; }

        ClassBuilder* ClassElement(Crc32 elementId, const char* description);
        //! A row that shows no field of the class (a button, say), drawn by the handler uiId; its attributes follow.
        ClassBuilder* UIElement(Crc32 uiId, const char* name, const char* description = "");

        template<class C, class T>
        ClassBuilder* DataElement(Crc32 uiId, T C::*member, const char* name, const char* description, const char* deprecatedName = nullptr)
        {
            return DataElementInternal(uiId, VqTypeInfo<C>::Uuid(), Internal::MemberOffset(member), name, description, deprecatedName);
        }

        template<class V>
        ClassBuilder* Attribute(AttributeId attributeId, V&& value)
        {
            if (!CanAttach("You can attach attributes only to UiElements!", attributeId))
            {
                return this;
            }
            if constexpr (!std::is_invocable_v<std::decay_t<V>, void*, const Uuid&>)
            {
                if (attributeId == ChangeValidateId)
                {
                    RefuseChangeValidate();
                    return this;
                }
            }
            if constexpr (std::is_convertible_v<std::decay_t<V>, Edit::EditDataProvider>)
            {
                NoteEditDataProvider(attributeId, value);
            }
            return AttributeInternal(attributeId, Internal::CreateAttribute(std::forward<V>(value)), false);
        }
        template<class V>
        ClassBuilder* Attribute(const char* attributeName, V&& value)
        {
            return Attribute(AttributeId(Serialize::NameCrc(attributeName)), std::forward<V>(value));
        }
        template<class V>
        ClassBuilder* ElementAttribute(AttributeId attributeId, V&& value)
        {
            return AttributeInternal(attributeId, CanAttach("You can attach ElementAttributes only to UiElements!", attributeId)
                    ? Internal::CreateAttribute(std::forward<V>(value)) : nullptr, true);
        }

        template<class E>
        ClassBuilder* EnumAttribute(E value, const char* description)
        {
            if (CanAttachEnumValue())
            {
                AttributeInternal(AttributeId(0xE4F32EED), Internal::CreateAttribute(Edit::EnumConstant<E>(value, description)), false);
                using Underlying = std::underlying_type_t<E>;
                AttributeInternal(AttributeId(0x7A28C4BC),
                    Internal::CreateAttribute(VQStd::pair<Underlying, const char*>(static_cast<Underlying>(value), description)), false);
            }
            return this;
        }

        ClassBuilder* DataElementInternal(Crc32 uiId, const Uuid& memberClassTypeId, std::size_t offset, const char* name,
            const char* description, const char* deprecatedName);

        Edit::ClassData* GetEditClassData() const { return m_editClassData; }

    private:
        //! Reports a missing element or an enum value on a globally reflected enum; false refuses.
        bool CanAttach(const char* noElementMessage, AttributeId attributeId) const;
        bool CanAttachEnumValue() const;
        static void RefuseChangeValidate();
        //! The provider attribute belongs to the class as a whole, whichever element carries it.
        void NoteEditDataProvider(AttributeId attributeId, Edit::EditDataProvider provider);
        static constexpr u32 ChangeValidateId = 0xC65D7180;
        ClassBuilder* AttributeInternal(AttributeId attributeId, ::VQ::Attribute* attribute, bool describesChildren);

        EditContext* m_context = nullptr;
        Serialize::ClassData* m_classData = nullptr;
        Edit::ClassData* m_editClassData = nullptr;
        Edit::ElementData* m_editElement = nullptr;
    };

    template<class T>
    EditContext::ClassBuilder EditContext::Class(const char* name, const char* description)
    {
        Serialize::ClassData* classData = nullptr;
        if (!m_serializeContext.IsRemovingReflection())
        {
            classData = const_cast<Serialize::ClassData*>(m_serializeContext.FindClassData(VqTypeInfo<T>::Uuid()));
            if (!classData)
            {
                if (GenericClassInfo* info = SerializeGenericTypeInfo<T>::GetGenericInfo())
                {
                    classData = info->GetClassData();
                }
            }
        }
        return ClassInternal(VqTypeInfo<T>::Name(), classData, name, description);
    }
} // namespace VQ
