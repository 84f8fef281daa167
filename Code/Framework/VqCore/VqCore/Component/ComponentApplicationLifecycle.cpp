/*
 * Turns event names into settings registry paths, then reads, merges or watches the registry
 * there. Declarations and signals live under two different roots, so an operation checks the
 * declaration first and only then builds the path it signals or listens on. A signal is a merge at
 * the signal path; a handler made here learns of it through the registry's notifier and compares
 * the reported path with its own. A name too long for a key yields an empty key, which every
 * public function answers with false.
 */
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Debug/Report.h>

#include <cstdio>
#include <memory>

namespace VQ::ComponentApplicationLifecycle
{
    namespace
    {
        using Key = SettingsRegistryInterface::FixedValueString;

        //! root/name; names past the key's capacity are reported and give an empty key.
        Key MakeKey(VQStd::string_view root, VQStd::string_view eventName)
        {
            // One byte more than the longest key, for the terminator that snprintf writes.
            char text[SettingsRegistryInterface::MaxKeyPathLength + 1];
            const int length = std::snprintf(text, sizeof(text), "%.*s/%.*s", static_cast<int>(root.size()), root.data(),
                static_cast<int>(eventName.size()), eventName.data());
            // snprintf answers the length the whole text needs even when it had to cut it. A key
            // of exactly MaxKeyPathLength characters therefore passes, and a longer one is refused
            // rather than shortened into the path of some other event.
            if (length < 0 || static_cast<std::size_t>(length) > SettingsRegistryInterface::MaxKeyPathLength)
            {
                VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu",
                    root.size() + 1 + eventName.size(), SettingsRegistryInterface::MaxKeyPathLength);
                return {};
            }
            return Key(VQStd::string_view(text, static_cast<std::size_t>(length)));
        }

        VQStd::string_view View(const Key& key)
        {
            return VQStd::string_view(key.data(), key.size());
        }
    } // namespace

    bool ValidateEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName)
    {
        const Key key = MakeKey(ApplicationLifecycleEventRegistrationKey, eventName);
        // The empty key is tested first, so the registry is not asked about it. A declaration
        // holding a string or a number does not count.
        return !key.empty() && settingsRegistry.GetType(View(key)).m_type == SettingsRegistryInterface::Type::Object;
    }

    bool SignalEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName, VQStd::string_view eventValue)
    {
        if (!ValidateEvent(settingsRegistry, eventName))
        {
            VQ_Warning("ComponentApplicationLifecycle", false,
                "Cannot signal event %.*s because it is not a field of object \"%.*s\". Please make sure the entry exists in the "
                "'<engine-root>/Registry/application_lifecycle_events.setreg\" or in *.setreg within the project",
                static_cast<int>(eventName.size()), eventName.data(), static_cast<int>(ApplicationLifecycleEventRegistrationKey.size()),
                ApplicationLifecycleEventRegistrationKey.data());
            return false;
        }
        // The signal root has 41 characters and the registration root 33, so a name up to 8
        // characters too long for this key can still have passed the validation above.
        const Key key = MakeKey(ApplicationLifecycleEventSignalKey, eventName);
        if (key.empty())
        {
            return false;
        }
        return static_cast<bool>(settingsRegistry.MergeSettings(eventValue, SettingsRegistryInterface::Format::JsonMergePatch, View(key)));
    }

    bool RegisterEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName)
    {
        // An event already declared is left alone, so registering it again merges nothing.
        if (ValidateEvent(settingsRegistry, eventName))
        {
            return true;
        }
        const Key key = MakeKey(ApplicationLifecycleEventRegistrationKey, eventName);
        if (key.empty())
        {
            return false;
        }
        return static_cast<bool>(settingsRegistry.MergeSettings("{}", SettingsRegistryInterface::Format::JsonMergePatch, View(key)));
    }

    bool RegisterHandler(SettingsRegistryInterface& settingsRegistry, SettingsRegistryInterface::NotifyEventHandler& handler,
        SettingsRegistryInterface::NotifyCallback callback, VQStd::string_view eventName, bool autoRegisterEvent)
    {
        const bool declared = autoRegisterEvent ? RegisterEvent(settingsRegistry, eventName) : ValidateEvent(settingsRegistry, eventName);
        // With autoRegisterEvent a missing declaration is created first; without it, it is a
        // refusal. Both refusals return before the caller's handler is touched.
        const Key signalKey = declared ? MakeKey(ApplicationLifecycleEventSignalKey, eventName) : Key();
        if (!declared || signalKey.empty())
        {
            VQ_Warning("ComponentApplicationLifecycle", false,
                "Cannot register event %.*s. Name is not a field of object \"%.*s\". Please make sure the entry exists in the "
                "'<engine-root>/Registry/application_lifecycle_events.setreg\" or in *.setreg within the project",
                static_cast<int>(eventName.size()), eventName.data(), static_cast<int>(ApplicationLifecycleEventRegistrationKey.size()),
                ApplicationLifecycleEventRegistrationKey.data());
            return false;
        }
        // The callback is shared with each call of it: a callback that registers its own handler again (for the
        // next event) replaces this notifier while it runs, and must not lose its captures under it.
        auto shared = std::make_shared<SettingsRegistryInterface::NotifyCallback>(std::move(callback));
        // Whatever the handler held before is replaced. The key is captured by value because the
        // notifier outlives this call.
        handler = SettingsRegistryInterface::NotifyEventHandler(
            [shared = std::move(shared), signalKey](const SettingsRegistryInterface::NotifyEventArgs& args)
            {
                // Only an exact match counts: a change reported at a parent of the signal key, or
                // at a field below it, does not reach the callback.
                if (args.m_jsonKeyPath == View(signalKey))
                {
                    // Nothing captured may be read once the callback has started, since replacing
                    // the handler destroys this lambda; the local copy keeps the callback alive
                    // until it returns.
                    const std::shared_ptr<SettingsRegistryInterface::NotifyCallback> running = shared;
                    (*running)(args);
                }
            });
        settingsRegistry.RegisterNotifier(handler);
        return true;
    }
} // namespace VQ::ComponentApplicationLifecycle
