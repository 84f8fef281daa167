/*
 * Reads a serialized file and keeps the first root object that is an entity. The reader passes
 * each root to a callback, which stores it in a local shared by reference or destroys it; the
 * result is judged only once reading ends.
 */
#include <VqCore/Slice/SliceRootLoading.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAsset.h>

namespace VQ::EntityUtils
{
    Entity* LoadRootEntityFromSlicePath(const char* filePath, SerializeContext* context)
    {
        const char* window = "LoadRootEntityFromSlicePath";
        Entity* root = nullptr;
        const bool read = Utils::InspectSerializedFile(filePath, context,
            [&root, window](void* object, const Uuid& typeId, SerializeContext* objectContext)
            {
                Entity* entity = objectContext ? static_cast<Entity*>(objectContext->DownCast(object, typeId, Entity::RTTI_Type())) : nullptr;
                // Only the first entity is kept. A second one falls through and is destroyed
                // without a warning, as the condition below fails only for non-entities.
                if (entity && !root)
                {
                    root = entity;
                    return;
                }
                VQ_Warning(window, entity != nullptr, "  File not opened: Slice root is not an entity.\n");
                // The reader hands each root over; one that is not kept is destroyed here.
                const Serialize::ClassData* classData = objectContext ? objectContext->FindClassData(typeId) : nullptr;
                if (classData && classData->m_factory)
                {
                    classData->m_factory->Destroy(object);
                }
            },
            &Data::AssetFilterSourceSlicesOnly);
        if (!read)
        {
            VQ_Warning(window, false, "Failed to load '%s'. File may not contain an object stream.", filePath);
            // Reading can fail after the callback has already kept an entity, which nobody else
            // would free. Deleting null is harmless.
            delete root;
            return nullptr;
        }
        return root;
    }
} // namespace VQ::EntityUtils
