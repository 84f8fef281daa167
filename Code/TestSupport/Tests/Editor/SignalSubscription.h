#pragma once
// A Qt signal as a subscription of the callback matrix (Support/CallbackMatrix.h):
// the callback runs from a connection to the signal, and dropping the token
// disconnects it, also after the sender is gone.

#include <Support/CallbackMatrix.h>

#include <QObject>

#include <functional>
#include <memory>

namespace VqTest
{
    //! The `subscribe` of CallbackCalls<T> for one signal of T; the signal's arguments are not looked at.
    template<class T, class Signal>
    auto SubscribeToSignal(Signal signal)
    {
        return [signal](T& sender, std::function<void()> callback) -> typename CallbackCalls<T>::Token
        {
            // A context object of its own: deleting it ends the connection whether the sender still lives or not.
            auto* context = new QObject;
            QObject::connect(&sender, signal, context, [callback] { callback(); });
            return std::shared_ptr<QObject>(context);
        };
    }
} // namespace VqTest
