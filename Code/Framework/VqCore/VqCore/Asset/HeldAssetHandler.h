#pragma once
// The asset handler of a component that registers it while active. The asset
// manager deletes every handler still registered when it is destroyed, so the
// handler cannot live inside the component: an application that ends the
// manager first would have it free memory it never allocated. It lives on the
// heap instead; deleted by the manager, it forgets itself here, and the next
// use makes a new one. The holder deletes the one it still has when it goes.

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <type_traits>
#include <utility>

namespace VQ::Data
{
    template<class Handler>
    class HeldAssetHandler
    {
    public:
        //! Holds a handler from the start when one can be made without arguments; otherwise none until Emplace.
        HeldAssetHandler()
        {
            if constexpr (std::is_default_constructible_v<Handler>)
            {
                m_handler = new Held(m_handler);
            }
        }
        ~HeldAssetHandler()
        {
            // Registered or not: the handler's own destructor leaves the manager.
            Reset();
        }
        HeldAssetHandler(const HeldAssetHandler&) = delete;
        HeldAssetHandler& operator=(const HeldAssetHandler&) = delete;

        //! The handler, made again when the asset manager deleted the last one.
        Handler& Get()
        {
            if (!m_handler)
            {
                m_handler = new Held(m_handler);
            }
            return *m_handler;
        }

        //! Null once the asset manager deleted the handler and nothing asked for a new one.
        Handler* Find() const { return m_handler; }

        //! A new handler made from the arguments, made before the one held goes.
        template<class... Args>
        Handler& Emplace(Args&&... args)
        {
            Handler* made = new Held(m_handler, std::forward<Args>(args)...);
            Reset();
            m_handler = made;
            return *made;
        }

        //! Deletes the handler held, if any; its destructor leaves the manager.
        void Reset()
        {
            Handler* held = std::exchange(m_handler, nullptr);
            delete held;
        }

    private:
        class Held final : public Handler
        {
        public:
            VQ_CLASS_ALLOCATOR(Held, SystemAllocator)

            template<class... Args>
            explicit Held(Handler*& holder, Args&&... args)
                : Handler(std::forward<Args>(args)...)
                , m_holder(holder)
            {
            }
            ~Held() override
            {
                // The manager's loads in flight call the handler's functions on their threads until it lets the
                // handler go; that has to happen before the handler's own destructor starts to take it apart.
                if (this->GetHandledTypeCount() > 0 && AssetManager::IsReady())
                {
                    AssetManager::Instance().UnregisterHandler(this);
                }
                if (m_holder == this)
                {
                    m_holder = nullptr;
                }
            }

        private:
            Handler*& m_holder;
        };

        Handler* m_handler = nullptr;
    };
} // namespace VQ::Data
