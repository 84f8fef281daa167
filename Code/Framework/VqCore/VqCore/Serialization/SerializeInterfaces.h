#pragma once
// The interfaces a class's serialize record points to: how to create it, how
// to turn it into bytes and text, which events it wants, how its elements are
// reached when it is a container, and which other types convert into it.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ
{
    class SerializeContext;
    struct DataPatchNodeInfo;

    namespace Serialize
    {
        class ClassData;
        class ClassElement;
        struct DataElement;

        class IObjectFactory
        {
        public:
            virtual ~IObjectFactory() = default;
            virtual void* Create(const char* name) = 0;
            virtual void Destroy(void* instance) = 0;
            //! False for a factory that gives out an object somebody else owns and lives on (one record held by
            //! a service): whoever takes a Create of it as a fresh object to own and fill would change that one.
            virtual bool CreatesOwnedInstances() const { return true; }
        };

        class IDataSerializer
        {
        public:
            using Deleter = VQStd::function<void(IDataSerializer*)>;

            virtual ~IDataSerializer() = default;
            //! Returns the number of bytes written.
            virtual std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) = 0;
            virtual bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) = 0;
            virtual std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) = 0;
            virtual std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream,
                bool isDataBigEndian = false) = 0;
            virtual bool CompareValueData(const void* lhs, const void* rhs) = 0;
            //! Called on a clone once cloning is complete.
            virtual void PostClone(void* classPtr) { (void)classPtr; }

            //! One shared deleter that deletes the serializer.
            static const Deleter& CreateDefaultDeleteDeleter();
            //! One shared deleter that leaves the serializer alone.
            static const Deleter& CreateNoDeleteDeleter();
        };

        using IDataSerializerPtr = VQStd::unique_ptr<IDataSerializer, IDataSerializer::Deleter>;

        class IEventHandler
        {
        public:
            virtual ~IEventHandler() = default;
            virtual void OnReadBegin(void*) {}
            virtual void OnReadEnd(void*) {}
            virtual void OnWriteBegin(void*) {}
            virtual void OnWriteEnd(void*) {}
            virtual void OnPatchBegin(void*, const DataPatchNodeInfo&) {}
            virtual void OnPatchEnd(void*, const DataPatchNodeInfo&) {}
            //! After an object stream has loaded the instance.
            virtual void OnLoaded(void*) {}
            //! After a clone is complete.
            virtual void OnCloned(void*) {}
        };

        //! The element interface of containers, smart pointers and other template holders.
        class IDataContainer
        {
        public:
            VQ_RTTI(IDataContainer, "{8565CBEA-C077-4A49-927B-314533A6EDB1}")

            class IAssociativeDataContainer;

            //! (element address, element type id, element class data or null, element description); false stops.
            using ElementCB = VQStd::function<bool(void*, const Uuid&, const ClassData*, const ClassElement*)>;
            using ElementTypeCB = VQStd::function<bool(const Uuid&, const ClassElement*)>;

            virtual ~IDataContainer() = default;

            virtual const char* GetDefaultElementName() const { return "element"; }
            virtual u32 GetDefaultElementNameCrc() const { return 0x41405e39; }
            virtual const ClassElement* GetElementByNameCrc(u32 nameCrc) const = 0;
            virtual bool GetElementFromDataElement(const DataElement& dataElement, ClassElement& classElement) const = 0;
            virtual void EnumElements(void* instance, const ElementCB& callback) = 0;
            virtual void EnumTypes(const ElementTypeCB& callback) = 0;
            virtual std::size_t Size(void* instance) const = 0;
            virtual std::size_t Capacity(void* instance) const = 0;
            virtual bool IsStableElements() const = 0;
            virtual bool IsFixedSize() const = 0;
            virtual bool IsFixedCapacity() const = 0;
            virtual bool IsSmartPointer() const = 0;
            virtual bool CanAccessElementsByIndex() const = 0;
            virtual bool SwapElements(void* instance, std::size_t firstIndex, std::size_t secondIndex)
            {
                (void)instance;
                (void)firstIndex;
                (void)secondIndex;
                return false;
            }
            virtual IAssociativeDataContainer* GetAssociativeContainerInterface() { return nullptr; }
            virtual const IAssociativeDataContainer* GetAssociativeContainerInterface() const { return nullptr; }
            virtual bool IsSequenceContainer() const { return false; }
            virtual void* ReserveElement(void* instance, const ClassElement* classElement) = 0;
            virtual void FreeReservedElement(void* instance, void* element, SerializeContext* context)
            {
                RemoveElement(instance, element, context);
            }
            virtual void* GetElementByIndex(void* instance, const ClassElement* classElement, std::size_t index) = 0;
            virtual void StoreElement(void* instance, void* element) = 0;
            virtual bool RemoveElement(void* instance, const void* element, SerializeContext* context) = 0;
            virtual std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements,
                SerializeContext* context) = 0;
            virtual void ClearElements(void* instance, SerializeContext* context) = 0;
            virtual void ElementsUpdated(void* instance) { (void)instance; }

            //! Frees what an element slot owns (a pointee, or a nested container's elements).
            static void DeletePointerData(SerializeContext* context, const ClassElement* classElement, const void* element);
        };

        //! The key operations of sets and maps, beside their element operations.
        class IDataContainer::IAssociativeDataContainer
        {
        public:
            enum class AssociativeType : u32
            {
                Set = 1,
                Map = 2,
                UnorderedSet = 3,
                UnorderedMap = 4,
                UnorderedMultiMap = 5,
            };

            //! Hands a key made by AllocateKey back to its container.
            struct KeyPtrDeleter
            {
                void operator()(void* key) const { m_container->FreeKey(key); }
                IAssociativeDataContainer* m_container = nullptr;
            };

            //! A new default key on the heap.
            virtual void* AllocateKey() = 0;
            virtual void FreeKey(void* key) = 0;
            virtual ~IAssociativeDataContainer() = default;
            //! The stored element (the key of a set, the key and value pair of a map) or null.
            virtual void* GetElementByKey(void* instance, const ClassElement* classElement, const void* key) = 0;
            //! Copies the key into the key part of an element from ReserveElement.
            virtual void SetElementKey(void* element, void* key) = 0;
            //! The mapped value of a map, the key itself of a set, or null.
            virtual void* GetValueByKey(void* instance, const void* key) = 0;
            virtual AssociativeType GetAssociativeType() const = 0;

            //! A new key owned by a shared pointer that gives it back through FreeKey.
            VQStd::shared_ptr<void> CreateKey()
            {
                return VQStd::shared_ptr<void>(AllocateKey(), KeyPtrDeleter{ this });
            }
        };

        class IDataConverter
        {
        public:
            virtual ~IDataConverter() = default;
            //! By default only the class's own type converts.
            virtual bool CanConvertFromType(const Uuid& convertibleTypeId, const ClassData& classData, SerializeContext& context);
            virtual bool ConvertFromType(void*& convertibleTypePtr, const Uuid& classId, void* classPtr, const ClassData& classData,
                SerializeContext& context);
        };
    } // namespace Serialize

    namespace Internal
    {
        //! The factory of types stored only by value (containers, smart pointers): creates nothing.
        class NullFactory : public Serialize::IObjectFactory
        {
        public:
            void* Create(const char* name) override;
            void Destroy(void*) override {}
            static NullFactory* GetInstance();
        };
    } // namespace Internal
} // namespace VQ
