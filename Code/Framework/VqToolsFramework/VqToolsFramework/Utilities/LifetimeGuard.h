#pragma once
// Tells code that runs a callback whether the object that ran it still exists
// afterwards: the callback may destroy its owner. Watch() before the call;
// once the owner is gone the watch has expired.
//
// A copy of the owner is another object with a guard of its own: were the
// guard shared, a copy that lives on would vouch for an original that a
// callback had destroyed. Assigning to the owner leaves it the same object,
// so its guard stays.

#include <memory>

namespace VqToolsFramework
{
    class LifetimeGuard
    {
    public:
        LifetimeGuard() = default;
        LifetimeGuard(const LifetimeGuard&) {}
        LifetimeGuard& operator=(const LifetimeGuard&) { return *this; }

        std::weak_ptr<const void> Watch() const { return m_token; }

    private:
        std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
    };
} // namespace VqToolsFramework
