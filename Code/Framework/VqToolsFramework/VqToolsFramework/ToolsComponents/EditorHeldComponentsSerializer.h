#pragma once
// Loads the map of held components of the pending and disabled composition
// components: an object with an optional "Id" and an optional member of held
// components, either an object from identifier to component (the current
// form) or an array of components (the older form, keyed on loading by their
// identifiers or "Component_[id]"). Storing is the generic reflected store.

#include <VqToolsFramework/ToolsComponents/EditorHeldComponents.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VqToolsFramework::Components
{
    class EditorHeldComponentsSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(EditorHeldComponentsSerializer, "{3F0E6B52-8C7A-4D19-B2E4-5A61C9D0E7F3}", VQ::BaseJsonSerializer)

    protected:
        //! The texts and names that tell the two held lists apart.
        struct Form
        {
            const char* m_member; //!< "PendingComponents" or "DisabledComponents"
            const char* m_wrongTypeMessage; //!< takes the given type id's text
            const char* m_nullOutputMessage;
            const char* m_failedMessage;
            const char* m_loadedMessage;
        };

        static VQ::JsonSerializationResult::Result LoadHeld(const Form& form, const VQ::Uuid& componentTypeId, HeldComponents::ComponentMap* heldOutput,
                                                            VQ::ComponentId* idOutput, const VQ::Uuid& outputTypeId, const rapidjson::Value& input,
                                                            VQ::JsonDeserializerContext& context);
    };
} // namespace VqToolsFramework::Components
