#pragma once
// One-call forms of the object stream: save one object to a stream or a file,
// load one object into a new instance or into an existing one, inspect a
// serialized file; and small reflection queries many subsystems share (which
// generic container a type is and what it holds, which attribute a class,
// member or editor description carries, where a pointer member really points,
// which sub-nodes of an element tree lie along a CRC path).

#include <VqCore/Serialization/ObjectStream.h>

namespace VQ::Serialize
{
    class DataElementNode;
}

namespace VQ::Edit
{
    struct ClassData;
    struct ElementData;
} // namespace VQ::Edit

namespace VQ::Utils
{
    bool SaveObjectToStream(IO::GenericStream& stream, DataStream::StreamType streamType, const void* classPtr, const Uuid& classId,
        SerializeContext* context = nullptr, const Serialize::ClassData* classData = nullptr);
    bool SaveObjectToFile(const char* filePath, DataStream::StreamType fileType, const void* classPtr, const Uuid& classId,
        SerializeContext* context = nullptr, int platformFlags = 0);
    //! Creates the file's folders; true when every byte was written.
    bool SaveStreamToFile(const char* filePath, const VQStd::vector<u8>& streamData, int platformFlags = 0);

    //! A new object owned by the caller, or null. With a class id, the root object that casts to it.
    void* LoadObjectFromStream(IO::GenericStream& stream, SerializeContext* context = nullptr, const Uuid* targetClassId = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor());
    bool LoadObjectFromStreamInPlace(IO::GenericStream& stream, SerializeContext* context, const Serialize::ClassData* objectClassData,
        void* targetPointer, const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor());
    bool LoadObjectFromStreamInPlace(IO::GenericStream& stream, SerializeContext* context, const Uuid& objectClassId, void* targetPointer,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor());

    //! A null context means the application's. The platform flags are not used.
    void* LoadObjectFromFile(const char* filePath, const Uuid& targetClassId, SerializeContext* context = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor(), int platformFlags = 0);
    bool LoadObjectFromFileInPlace(const char* filePath, const Uuid& targetClassId, void* destination, SerializeContext* context = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor());
    //! Every root object goes to the ready callback, which owns it.
    bool InspectSerializedFile(const char* filePath, SerializeContext* context, const ObjectStream::ClassReadyCB& readyCallback,
        const Data::AssetFilterCB& assetFilterCallback = {});

    template<class T>
    T* LoadObjectFromFile(const char* filePath, SerializeContext* context = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor())
    {
        return static_cast<T*>(LoadObjectFromFile(filePath, SerializeGenericTypeInfo<T>::GetClassTypeId(), context, filterDesc));
    }

    template<class T>
    T* LoadObjectFromStream(IO::GenericStream& stream, SerializeContext* context = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor())
    {
        const Uuid classId = SerializeGenericTypeInfo<T>::GetClassTypeId();
        return static_cast<T*>(LoadObjectFromStream(stream, context, &classId, filterDesc));
    }

    // Container queries, against the application's serialize context: a type with a
    // generic class info is judged by the info's generic type id, any other by its own.
    bool IsVectorContainerType(const Uuid& type);
    bool IsSetContainerType(const Uuid& type);
    bool IsMapContainerType(const Uuid& type);
    bool IsContainerType(const Uuid& type);
    //! A container template id itself, not one of its specializations.
    bool IsGenericContainerType(const Uuid& type);
    bool IsPairContainerType(const Uuid& type);
    //! Only specializations with a generic class info count for tuples and outcomes.
    bool IsTupleContainerType(const Uuid& type);
    bool IsOutcomeType(const Uuid& type);
    //! The generic type id of the type's generic class info; the void type id without one.
    Uuid GetGenericContainerType(const Uuid& type);
    //! The template arguments, in order; empty without a generic class info.
    VQStd::vector<Uuid> GetContainedTypes(const Uuid& type);
    //! Value and error types of an outcome; void and void without a generic class info.
    VQStd::pair<Uuid, Uuid> GetOutcomeTypes(const Uuid& type);

    //! The editor element's attribute, then the class element's, the class's, and the
    //! editor class's editor-data element's, in that order; null when none has it.
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ClassData* editClassData, const Edit::ElementData* editElementData);
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ElementData* editElementData);
    Attribute* FindEditOrSerializeContextAttribute(AttributeId attributeId, const Serialize::ClassData* classData,
        const Serialize::ClassElement* classElement, const Edit::ClassData* editClassData);
    Attribute* FindEditOrSerializeContextAttribute(
        AttributeId attributeId, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement);

    //! For a pointer member: the object it points to, as its actual class where that is reflected.
    void* ResolvePointer(void* ptr, const Serialize::ClassElement& classElement, const SerializeContext& context);

    //! Every sub-node reached along the CRC path, depth first.
    VQStd::vector<Serialize::DataElementNode*> FindDescendantElements(
        SerializeContext& context, Serialize::DataElementNode& node, const VQStd::vector<u32>& crcs);
    void FindDescendantElements(SerializeContext& context, Serialize::DataElementNode& node,
        VQStd::vector<Serialize::DataElementNode*>& out, const u32* first, const u32* last);
} // namespace VQ::Utils
