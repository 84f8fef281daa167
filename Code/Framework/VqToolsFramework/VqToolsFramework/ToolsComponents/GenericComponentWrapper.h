#pragma once
// An editor component that carries a runtime component which has no editor
// form of its own. It owns the wrapped component, which may be missing (a
// wrapper whose component type is unknown to this build); with one, the
// wrapper answers the wrapped component's type as its underlying type.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

namespace VqToolsFramework::Components
{
    class GenericComponentWrapper : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(GenericComponentWrapper, "{68D358CA-89B9-4730-8BA6-E181DEA28FDE}", EditorComponentBase)

        GenericComponentWrapper() = default;
        //! Takes ownership of the wrapped component.
        explicit GenericComponentWrapper(VQ::Component* wrappedComponent);
        ~GenericComponentWrapper() override;
        GenericComponentWrapper(const GenericComponentWrapper&) = delete;
        GenericComponentWrapper& operator=(const GenericComponentWrapper&) = delete;

        VQ::Component* GetTemplate() const { return m_template; }
        //! The friendly name of the wrapped component, found once; empty for an empty wrapper.
        const char* GetDisplayName() const;
        VQ::Uuid GetUnderlyingComponentType() const override;

        static void Reflect(VQ::ReflectContext* /*context*/) {}

    private:
        VQ::Component* m_template = nullptr;
        mutable VQStd::string m_displayName;
    };
} // namespace VqToolsFramework::Components
