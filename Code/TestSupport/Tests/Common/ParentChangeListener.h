#pragma once
// Runs an action each time the transform parent of one entity changes, as an
// editor listener would, for the tests of code that walks entities while their
// parents change.

#include <VqCore/Component/TransformBus.h>

#include <functional>
#include <utility>

namespace VqTest
{
    class ParentChangeListener : public VQ::TransformNotificationBus::Handler
    {
    public:
        ParentChangeListener(VQ::EntityId id, std::function<void(VQ::EntityId oldParent, VQ::EntityId newParent)> onChanged)
            : m_onChanged(std::move(onChanged))
        {
            BusConnect(id);
        }
        ~ParentChangeListener() override { BusDisconnect(); }
        void OnParentChanged(VQ::EntityId oldParent, VQ::EntityId newParent) override { m_onChanged(oldParent, newParent); }

    private:
        std::function<void(VQ::EntityId, VQ::EntityId)> m_onChanged;
    };
} // namespace VqTest
