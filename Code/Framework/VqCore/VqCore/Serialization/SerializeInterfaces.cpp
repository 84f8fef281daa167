/*
 * Supplies the shared default behaviour behind the serialization interfaces: the common serializer
 * deleters, identity-only type conversion, the freeing of what a container element owns, and a
 * factory that refuses to create. DeletePointerData carries most of the logic: it finds the class
 * data of an element, narrows it to the pointee's real type through RTTI, then either clears a
 * nested container or destroys the pointee through its factory. The deleters and the null factory
 * are function-local statics, built on first use and shared by every caller.
 */
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace Serialize
    {
        const IDataSerializer::Deleter& IDataSerializer::CreateDefaultDeleteDeleter()
        {
            static const Deleter s_deleter = [](IDataSerializer* serializer) { delete serializer; };
            return s_deleter;
        }

        const IDataSerializer::Deleter& IDataSerializer::CreateNoDeleteDeleter()
        {
            static const Deleter s_deleter = [](IDataSerializer*) {};
            return s_deleter;
        }

        bool IDataConverter::CanConvertFromType(const Uuid& convertibleTypeId, const ClassData& classData, SerializeContext&)
        {
            return convertibleTypeId == classData.m_typeId;
        }

        bool IDataConverter::ConvertFromType(
            void*& convertibleTypePtr, const Uuid& classId, void* classPtr, const ClassData& classData, SerializeContext&)
        {
            if (classId == classData.m_typeId)
            {
                // The types are identical, so the address passes through unchanged; on a mismatch
                // the output pointer is left untouched.
                convertibleTypePtr = classPtr;
                return true;
            }
            return false;
        }

        // The slot itself is not overwritten, so a pointer element still holds the old address
        // afterwards. MemberListContainer and VariantContainerBase reset the slot right after this
        // call for that reason.
        void IDataContainer::DeletePointerData(SerializeContext* context, const ClassElement* classElement, const void* element)
        {
            if (!context || !classElement || !element)
            {
                VQ_Assert(false, "Invalid input");
                return;
            }
            void* slot = const_cast<void*>(element);
            // An element with generic class info brings its own class data; the others are looked
            // up in the context by type id.
            const ClassData* classData = classElement->m_genericClassInfo ? classElement->m_genericClassInfo->GetClassData()
                                                                          : context->FindClassData(classElement->m_typeId);
            const bool isPointer = (classElement->m_flags & ClassElement::FLG_POINTER) != 0;
            void* pointee = isPointer ? *static_cast<void**>(slot) : nullptr;
            if (isPointer && pointee && classElement->m_azRtti)
            {
                // A slot declared as a base pointer may point at a derived object. Destroying it
                // takes the derived class data and the derived address, which can differ from the
                // base address under multiple inheritance. If the context does not know the
                // derived type, classData becomes null and the pointee is left alive with a
                // warning, not destroyed as its base.
                const Uuid actualTypeId = classElement->m_azRtti->GetInstanceTypeId(pointee);
                if (actualTypeId != classElement->m_typeId)
                {
                    classData = context->FindClassData(actualTypeId);
                    if (classData)
                    {
                        pointee = classElement->m_azRtti->Cast(pointee, actualTypeId);
                    }
                }
            }
            if (!classData)
            {
                if (isPointer)
                {
                    VQ_Warning("Serialization", false, "Failed to find class id%s for %p! Memory could leak.",
                        classElement->m_typeId.ToFixedString().c_str(), pointee);
                }
                return;
            }
            if (classData->m_container)
            {
                // A pointer element's slot holds the pointer: the container is the one it points at, if any.
                // Cleared in its place, the pointer and the bytes after it would be taken for a container.
                if (void* container = isPointer ? pointee : slot)
                {
                    classData->m_container->ClearElements(container, context);
                }
            }
            else if (isPointer && pointee)
            {
                if (classData->m_factory)
                {
                    classData->m_factory->Destroy(pointee);
                }
                else
                {
                    VQ_Warning("Serialization", false, "Failed to delete %p '%s' element, no destructor is provided! Memory could leak.",
                        pointee, classData->m_name ? classData->m_name : "");
                }
            }
        }
    } // namespace Serialize

    namespace Internal
    {
        void* NullFactory::Create(const char* name)
        {
            VQ_Assert(false, "Containers and pointers (%s) should be stored by value. They are made to be small and have minimal overhead when empty!",
                name ? name : "");
            return nullptr;
        }

        NullFactory* NullFactory::GetInstance()
        {
            static NullFactory s_instance;
            return &s_instance;
        }
    } // namespace Internal
} // namespace VQ
