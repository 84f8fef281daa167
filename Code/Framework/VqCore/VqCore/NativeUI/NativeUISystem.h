#pragma once
// The native UI provider: OK, yes/no and assert questions built on the
// platform's blocking dialog. Connects itself to the request bus for its
// lifetime; whoever creates it registers it with VQ::Interface.

#include <VqCore/NativeUI/NativeUIRequests.h>

namespace VQ::NativeUI
{
    class NativeUISystem : public NativeUIRequestBus::Handler
    {
    public:
        VQ_RTTI(NativeUISystem, "{FF534B2C-11BE-4DEA-A5B7-A4FA96FE1EDE}", NativeUIRequests)

        NativeUISystem();
        ~NativeUISystem() override;
        NativeUISystem(const NativeUISystem&) = delete;
        NativeUISystem& operator=(const NativeUISystem&) = delete;

        VQStd::string DisplayBlockingDialog(
            VQStd::string_view title, VQStd::string_view message, const VQStd::vector<VQStd::string>& options) const override;
        VQStd::string DisplayOkDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const override;
        VQStd::string DisplayYesNoDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const override;
        AssertDialogResult DisplayAssertDialog(VQStd::string_view message) const override;
    };
} // namespace VQ::NativeUI
