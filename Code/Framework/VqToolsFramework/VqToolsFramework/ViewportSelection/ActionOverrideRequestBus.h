#pragma once
// A viewport action offered while a component mode runs (a key, a title and
// what it does), and the requests that install such actions for the editor
// entity context, addressed by its id. An override whose pair has the invalid
// entity belongs to no particular component.

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <QKeySequence>
#include <QString>

class QWidget;

namespace VqToolsFramework
{
    struct ActionOverride
    {
        VQ::Crc32 m_uri;
        QKeySequence m_keySequence;
        QString m_title;
        QString m_tip;
        VQStd::function<void()> m_callback;
        VQ::EntityComponentIdPair m_entityComponentIdPair;
    };

    class ActionOverrideRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;

        //! Makes the widget that carries the overrides a child of the parent, so that their shortcuts are live.
        virtual void SetupActionOverrideHandler(QWidget* /*parent*/) {}
        virtual void TeardownActionOverrideHandler() {}
        virtual void AddActionOverride(const ActionOverride& actionOverride) = 0;
        //! Removes every override with that uri at once.
        virtual void RemoveActionOverride(const VQ::Crc32& /*actionOverrideUri*/) {}
        virtual void ClearActionOverrides() = 0;

        virtual ~ActionOverrideRequests() = default;
    };
    using ActionOverrideRequestBus = VQ::EBus<ActionOverrideRequests>;
} // namespace VqToolsFramework
