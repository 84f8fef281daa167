#pragma once
// A serialize context with every asset-processor message reflected, published
// as the process's context for the lifetime of the object, as the application
// does at start-up.

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFrameworkTest
{
    class MessageContext
    {
    public:
        MessageContext()
        {
            VqFramework::AssetSystem::ReflectDazazIredizireMessages(&m_context);
            m_registered = VQ::Interface<VQ::SerializeContext>::Register(&m_context).IsSuccess();
        }
        ~MessageContext()
        {
            if (m_registered)
            {
                VQ::Interface<VQ::SerializeContext>::Unregister(&m_context);
            }
        }
        MessageContext(const MessageContext&) = delete;
        MessageContext& operator=(const MessageContext&) = delete;

        VQ::SerializeContext& Get() { return m_context; }

    private:
        VQ::SerializeContext m_context;
        bool m_registered = false;
    };
} // namespace VqFrameworkTest
