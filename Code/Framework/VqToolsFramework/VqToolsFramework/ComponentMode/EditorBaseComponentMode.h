#pragma once
// The base of the object that exists while the editor is in component mode for
// one component: it knows the entity and component it edits and the
// component's type. Subclasses name themselves and refresh their viewport
// tools when the component changes from elsewhere.

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::ComponentModeFramework
{
    class EditorBaseComponentMode
    {
    public:
        VQ_RTTI(EditorBaseComponentMode, "{7E979280-42A5-4D93-BB23-BBA8A5E48146}")

        EditorBaseComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType);
        virtual ~EditorBaseComponentMode() = default;
        EditorBaseComponentMode(const EditorBaseComponentMode&) = delete;
        EditorBaseComponentMode& operator=(const EditorBaseComponentMode&) = delete;

        //! A class without fields or factory: modes are made by their delegate, never loaded.
        static void Reflect(VQ::ReflectContext* context);

        //! Brings the mode's viewport tools up to date with the component.
        virtual void Refresh() = 0;
        virtual VQStd::string GetComponentModeName() const = 0;
        virtual VQ::Uuid GetComponentModeType() const = 0;

        VQ::EntityId GetEntityId() const { return m_entityComponentIdPair.GetEntityId(); }
        const VQ::EntityComponentIdPair& GetEntityComponentIdPair() const { return m_entityComponentIdPair; }
        const VQ::Uuid& GetComponentType() const { return m_componentType; }

    private:
        VQ::EntityComponentIdPair m_entityComponentIdPair;
        VQ::Uuid m_componentType;
    };
} // namespace VqToolsFramework::ComponentModeFramework
