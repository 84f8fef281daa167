/*
 * Wraps the object stream in single calls that save or load one object. A save walks the object
 * into a stream and then finalizes that stream; the file form does this in memory first and hands
 * the finished bytes to the file writer. A load lets a callback decide, root by root, which object
 * is kept, and fails when two roots fit the requested class. A null serialize context is replaced
 * by the application's before it is used. Two small helpers follow member pointers and search
 * element trees by name CRC.
 */
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/Internal/ApplicationContext.h>
#include <VqCore/Utils/WholeFile.h>

#include <cstring>

namespace VQ::Utils
{
    // The application may have no context either, so the result can be null and callers test it
    // again after this call.
    SerializeContext* ContextOrApplications(SerializeContext* context)
    {
        return context ? context : EntityUtils::GetApplicationSerializeContext();
    }

    namespace
    {
        // The object and classId must be the pair the load callback received, not a pointer
        // obtained from DownCast: a base part can lie at another address and belong to a class
        // whose factory did not create the object.
        void DestroyRoot(void* object, const Uuid& classId, SerializeContext& context)
        {
            const Serialize::ClassData* classData = context.FindClassData(classId);
            if (classData && classData->m_factory)
            {
                classData->m_factory->Destroy(object);
            }
        }
    } // namespace

    // The answer covers both the walk and the trailer, so a stream that stops taking bytes makes
    // the save fail even when the object itself was walked without an error.
    bool SaveObjectToStream(IO::GenericStream& stream, DataStream::StreamType streamType, const void* classPtr, const Uuid& classId,
        SerializeContext* context, const Serialize::ClassData* classData)
    {
        context = ContextOrApplications(context);
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return false;
        }
        if (!classPtr)
        {
            VQ_Assert(false, "SaveObjectToStream: classPtr is null, object cannot be serialized.");
            return false;
        }
        ObjectStream* objectStream = ObjectStream::Create(&stream, *context, streamType);
        if (!objectStream)
        {
            return false;
        }
        const bool written = objectStream->WriteClass(classPtr, classId, classData);
        // Finalize also deletes the stream object, so it has to run after a failed walk too.
        // Keeping the two results in separate variables stops the && below from skipping it. The
        // pointer is dead after this line.
        const bool finalized = objectStream->Finalize();
        return written && finalized;
    }

    // The object is encoded in memory before the file is touched, so an object that fails to
    // serialize leaves a file saved earlier as it was.
    bool SaveObjectToFile(const char* filePath, DataStream::StreamType fileType, const void* classPtr, const Uuid& classId,
        SerializeContext* context, int platformFlags)
    {
        VQStd::vector<u8> bytes;
        IO::ByteContainerStream stream(&bytes);
        if (!SaveObjectToStream(stream, fileType, classPtr, classId, context, nullptr))
        {
            return false;
        }
        return SaveStreamToFile(filePath, bytes, platformFlags);
    }

    bool SaveStreamToFile(const char* filePath, const VQStd::vector<u8>& streamData, int platformFlags)
    {
        // A path of 1024 characters still passes and one of 1025 is refused. The buffer below
        // likewise has room for 1024 characters and the terminator.
        if (!filePath || std::strlen(filePath) > 1024)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", filePath ? std::strlen(filePath) : 0,
                static_cast<std::size_t>(1024));
            return false;
        }
        // An aliased path (@user@/...) names the folder the file IO gives the alias, not a folder called so.
        char resolved[1025];
        IO::FileIOBase* fileIO = IO::FileIOBase::GetInstance();
        // Without a file IO instance, or when resolving fails, the path is used as it was given. A
        // resolved path lives in the local buffer, which outlasts the write below.
        if (fileIO && fileIO->ResolvePath(filePath, resolved, sizeof(resolved)))
        {
            filePath = resolved;
        }
        // Replaced only once the whole stream is down: a save cut short (a full disk) keeps the file saved before.
        // The platform flags choose nothing for this platform's files.
        VQ_UNUSED(platformFlags);
        return Utils::WriteNativeFile(std::as_bytes(std::span<const u8>(streamData.data(), streamData.size())), IO::PathView(filePath)).IsSuccess();
    }

    // With a class id, null means that the read failed, that no root casts to the class, or that
    // several do. Without one, the first root is the result and later roots are dropped.
    void* LoadObjectFromStream(
        IO::GenericStream& stream, SerializeContext* context, const Uuid* targetClassId, const ObjectStream::FilterDescriptor& filterDesc)
    {
        context = ContextOrApplications(context);
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return nullptr;
        }
        // The result is handed out as the asked-for class, but an object is destroyed as what it was
        // created: the asked-for class may be a base without a factory of its own.
        void* loaded = nullptr;
        // Both pointers are kept because a cast can move the address: if the asked-for base lies
        // 16 bytes into an object at 0x1000, loaded is 0x1010 while loadedObject stays 0x1000 for
        // the factory.
        void* loadedObject = nullptr;
        Uuid loadedClassId;
        std::size_t moreRoots = 0;
        // Takes over one root per call and either keeps it or passes it to DestroyRoot. It
        // captures locals by reference, so it may run only while this function is waiting in
        // LoadBlocking.
        auto ready = [&](void* object, const Uuid& classId, SerializeContext* sc)
        {
            if (targetClassId)
            {
                void* cast = sc->DownCast(object, classId, *targetClassId);
                if (!cast)
                {
                    // A root of an unrelated class is no error; it is dropped and the following
                    // roots are still considered.
                    DestroyRoot(object, classId, *sc);
                    return;
                }
                if (loaded)
                {
                    // Which of two objects the caller meant cannot be told, so neither is handed out.
                    DestroyRoot(object, classId, *sc);
                    ++moreRoots;
                    return;
                }
                loaded = cast;
                loadedObject = object;
                loadedClassId = classId;
                return;
            }
            if (!loaded)
            {
                loaded = object;
                loadedObject = object;
                loadedClassId = classId;
            }
            else
            {
                DestroyRoot(object, classId, *sc);
            }
        };
        const bool read = ObjectStream::LoadBlocking(&stream, *context, ready, filterDesc);
        // moreRoots counts the matches after the first and grows only when a class id was given,
        // so targetClassId can be dereferenced here. Three matching roots give moreRoots 2, and
        // the message says 3.
        if (read && moreRoots > 0)
        {
            VQ_Error("Serialization", false, "The stream holds %zu objects of class %s where one was asked for; none is loaded.",
                moreRoots + 1, targetClassId->ToFixedString().c_str());
        }
        if (!read || moreRoots > 0)
        {
            // A read can fail after a root was already accepted. That root is still owned here,
            // and it is destroyed through its created class and address.
            if (loadedObject)
            {
                DestroyRoot(loadedObject, loadedClassId, *context);
            }
            return nullptr;
        }
        return loaded;
    }

    // The roots are read straight into the target, so a load that answers false can leave it
    // partly overwritten. The target must be an existing object of the class that objectClassData
    // describes.
    bool LoadObjectFromStreamInPlace(IO::GenericStream& stream, SerializeContext* context, const Serialize::ClassData* objectClassData,
        void* targetPointer, const ObjectStream::FilterDescriptor& filterDesc)
    {
        if (!objectClassData)
        {
            VQ_Assert(false, "Class data is required.");
            return false;
        }
        context = ContextOrApplications(context);
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return false;
        }
        if (!targetPointer)
        {
            VQ_Assert(false, "You must provide a target pointer");
            return false;
        }
        bool foundType = false;
        // Roots placed in the target; a second one would be loaded over the first.
        std::size_t placed = 0;
        // The address and the class data can be asked for separately, so each output is tested
        // before it is filled. Only handing out an address counts as placing a root; a question
        // about the class data alone does not.
        auto inplace = [&](void** rootAddress, const Serialize::ClassData** classData, const Uuid& classId, SerializeContext* sc)
        {
            if (classId == objectClassData->m_typeId)
            {
                foundType = true;
                if (rootAddress)
                {
                    *rootAddress = targetPointer;
                    ++placed;
                }
                // Asked for the class data, the context does not know the type (a generic container never
                // reflected into it): the class data handed in is what the root is read with. Left unanswered,
                // the root was skipped as unknown while the load answered true for a target left untouched.
                if (classData)
                {
                    *classData = objectClassData;
                }
                return;
            }
            // A root of another type can only be taken by the class's converter. Without one, the
            // outputs stay as they are and foundType is not set.
            if (!objectClassData->m_dataConverter)
            {
                return;
            }
            // The converter picks the address the root is read into, which need not be
            // targetPointer itself. A null address is refused even when the converter reports
            // success.
            void* converted = nullptr;
            if (!objectClassData->m_dataConverter->ConvertFromType(converted, classId, targetPointer, *objectClassData, *sc) || !converted)
            {
                return;
            }
            foundType = true;
            if (rootAddress)
            {
                *rootAddress = converted;
                ++placed;
            }
            if (classData)
            {
                *classData = objectClassData;
            }
        };
        const bool loaded = ObjectStream::LoadBlocking(&stream, *context, {}, filterDesc, inplace);
        VQ_Warning("Serialization", loaded, "LoadObjectFromStreamInPlace: Stream did not deserialize correctly");
        VQ_Warning("Serialization", foundType, "LoadObjectFromStreamInPlace: Did not find the expected type in the stream");
        if (placed > 1)
        {
            // Which of them the caller meant cannot be told, and the target holds a mix of both.
            VQ_Error("Serialization", false, "The stream holds %zu objects of class %s where one was asked for; the load fails.", placed,
                objectClassData->m_typeId.ToFixedString().c_str());
            return false;
        }
        // Both are needed: a stream holding only roots of other types can be read without an error
        // and still leave the target untouched.
        return loaded && foundType;
    }

    bool LoadObjectFromStreamInPlace(IO::GenericStream& stream, SerializeContext* context, const Uuid& objectClassId, void* targetPointer,
        const ObjectStream::FilterDescriptor& filterDesc)
    {
        context = ContextOrApplications(context);
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return false;
        }
        // An unknown class id fails here, before anything is read from the stream or written to
        // the target.
        const Serialize::ClassData* classData = context->FindClassData(objectClassId);
        if (!classData)
        {
            VQ_Error("Serialization", false,
                "Unable to locate class data for uuid \"%s\". This object cannot be serialized as a root element. Make sure the Uuid is valid, or if this is a generic type, use the override that takes a ClassData pointer instead.",
                objectClassId.ToFixedString().c_str());
            return false;
        }
        return LoadObjectFromStreamInPlace(stream, context, classData, targetPointer, filterDesc);
    }

    // ptr is the address of the member. For a member held by value that is already the object; for
    // a pointer member it is the address of the pointer, which has to be read once to reach the
    // object.
    void* ResolvePointer(void* ptr, const Serialize::ClassElement& classElement, const SerializeContext& context)
    {
        if ((classElement.m_flags & Serialize::ClassElement::FLG_POINTER) == 0)
        {
            return ptr;
        }
        void* value = *static_cast<void**>(ptr);
        if (!value || !classElement.m_azRtti)
        {
            return value;
        }
        const Uuid actual = classElement.m_azRtti->GetInstanceTypeId(value);
        if (actual == classElement.m_typeId)
        {
            return value;
        }
        // The declared type may be a base of the real object, so the pointer is adjusted to the
        // actual class. If that class has no class data or RTTI here, the pointer is returned as
        // the declared type.
        const Serialize::ClassData* actualClass = context.FindClassData(actual);
        if (actualClass && actualClass->m_azRtti)
        {
            return classElement.m_azRtti->Cast(value, actualClass->m_azRtti->GetTypeId());
        }
        return value;
    }

    VQStd::vector<Serialize::DataElementNode*> FindDescendantElements(
        SerializeContext& context, Serialize::DataElementNode& node, const VQStd::vector<u32>& crcs)
    {
        VQStd::vector<Serialize::DataElementNode*> out;
        FindDescendantElements(context, node, out, crcs.data(), crcs.data() + crcs.size());
        return out;
    }

    // Matches one CRC per level, starting with the children of node; last is one past the final
    // CRC. The path {A, B} collects each B child of each A child, so two A children with two B
    // children each give four results.
    void FindDescendantElements(SerializeContext& context, Serialize::DataElementNode& node,
        VQStd::vector<Serialize::DataElementNode*>& out, const u32* first, const u32* last)
    {
        // An empty path finds nothing; it does not stand for the node itself.
        if (first == last)
        {
            return;
        }
        for (int i = 0; i < node.GetNumSubElements(); ++i)
        {
            Serialize::DataElementNode& sub = node.GetSubElement(i);
            if (sub.GetName() != *first)
            {
                continue;
            }
            if (first + 1 == last)
            {
                // The result points into the caller's tree and is usable only as long as that tree
                // keeps its nodes in place.
                out.push_back(&sub);
            }
            else
            {
                FindDescendantElements(context, sub, out, first + 1, last);
            }
        }
    }
} // namespace VQ::Utils
