#pragma once
// One-call forms of the object stream: save one object to a stream or a file,
// load one object into a new instance or into an existing one; and two small
// reflection helpers the loaders and patches share (where a pointer member
// really points; which sub-nodes of an element tree lie along a CRC path).

#include <VqCore/Serialization/ObjectStream.h>

namespace VQ::Serialize
{
    class DataElementNode;
}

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

    template<class T>
    T* LoadObjectFromStream(IO::GenericStream& stream, SerializeContext* context = nullptr,
        const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor())
    {
        const Uuid classId = SerializeGenericTypeInfo<T>::GetClassTypeId();
        return static_cast<T*>(LoadObjectFromStream(stream, context, &classId, filterDesc));
    }

    //! For a pointer member: the object it points to, as its actual class where that is reflected.
    void* ResolvePointer(void* ptr, const Serialize::ClassElement& classElement, const SerializeContext& context);

    //! Every sub-node reached along the CRC path, depth first.
    VQStd::vector<Serialize::DataElementNode*> FindDescendantElements(
        SerializeContext& context, Serialize::DataElementNode& node, const VQStd::vector<u32>& crcs);
    void FindDescendantElements(SerializeContext& context, Serialize::DataElementNode& node,
        VQStd::vector<Serialize::DataElementNode*>& out, const u32* first, const u32* last);
} // namespace VQ::Utils
