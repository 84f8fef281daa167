#pragma once
// The lifecycle matrix's calls for a component that publishes itself under one
// or more interfaces while it is active: made fresh, started by Activate (true
// when every interface then holds it), stopped by Deactivate, and seen as
// whether each interface holds it. A test that sees more of the component sets
// its own `state`. After the rows, NothingLeftPublished says whether a
// component the rows destroyed while active left a pointer behind.

#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>

#include <memory>
#include <string>

namespace VqTest
{
    template<class Component, class... Interfaces>
    LifecycleCalls<Component> PublishedComponentCalls()
    {
        LifecycleCalls<Component> calls;
        calls.make = [] { return std::make_unique<Component>(); };
        calls.start = [](Component& component)
        {
            component.Activate();
            return ((VQ::Interface<Interfaces>::Get() == static_cast<Interfaces*>(&component)) && ...);
        };
        calls.stop = [](Component& component) { component.Deactivate(); };
        calls.state = [](Component& component)
        {
            std::string state;
            ((state += VQ::Interface<Interfaces>::Get() == static_cast<Interfaces*>(&component) ? "published " : "not published "), ...);
            return state;
        };
        return calls;
    }

    template<class... Interfaces>
    bool NothingLeftPublished()
    {
        return ((VQ::Interface<Interfaces>::Get() == nullptr) && ...);
    }
} // namespace VqTest
