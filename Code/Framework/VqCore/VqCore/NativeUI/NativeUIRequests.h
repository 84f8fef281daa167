#pragma once
// Modal message boxes outside any editor UI, reached through
// VQ::Interface<NativeUIRequests> or the NativeUIRequestBus (one handler, a
// recursive mutex held while a request is dispatched). Every dialog is gated
// by a mode that starts Off: then no dialog is shown and requests answer at
// once with no choice.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::NativeUI
{
    enum class AssertDialogResult
    {
        Ignore = 0,
        IgnoreAll = 1,
        Break = 2,
        NoChoice = 3,
    };

    enum class DialogMode : u32
    {
        Off = 0,
        On = 1,
    };

    class NativeUIRequests
    {
    public:
        VQ_RTTI(NativeUIRequests, "{48361EE6-C1E7-4965-A13A-7425B2691817}")

        virtual ~NativeUIRequests() = default;

        //! The chosen option's text, or empty.
        virtual VQStd::string DisplayBlockingDialog(
            VQStd::string_view title, VQStd::string_view message, const VQStd::vector<VQStd::string>& options) const = 0;
        virtual VQStd::string DisplayOkDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const = 0;
        virtual VQStd::string DisplayYesNoDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const = 0;
        virtual AssertDialogResult DisplayAssertDialog(VQStd::string_view message) const = 0;

        void SetMode(DialogMode mode) { m_mode = mode; }
        DialogMode GetMode() const { return m_mode; }

    protected:
        DialogMode m_mode = DialogMode::Off;
    };

    struct NativeUIEBusTraits : EBusTraits
    {
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
    };

    using NativeUIRequestBus = EBus<NativeUIRequests, NativeUIEBusTraits>;
} // namespace VQ::NativeUI
