/*
 * Answers native UI requests by turning each kind of question into a title, a message and a list
 * of option texts for the platform dialog. The OK, yes/no and assert questions all go through
 * DisplayBlockingDialog, and the answer comes back as the text of the chosen option. The inherited
 * mode gates each of them.
 */
#include <VqCore/NativeUI/NativeUIPlatform.h>
#include <VqCore/NativeUI/NativeUISystem.h>

#include <VqCore/Debug/Report.h>

namespace VQ::NativeUI
{
    NativeUISystem::NativeUISystem()
    {
        // The bus takes one handler: connecting would put the one connected out of reach for good, since
        // it stays off the bus after this one goes.
        if (NativeUIRequestBus::HasHandlers())
        {
            VQ_Warning("NativeUI", false, "A native UI system is connected already; this one stays off the requests bus.");
            return;
        }
        NativeUIRequestBus::Handler::BusConnect();
    }

    NativeUISystem::~NativeUISystem()
    {
        // Also runs for an instance that the constructor kept off the bus.
        NativeUIRequestBus::Handler::BusDisconnect();
    }

    VQStd::string NativeUISystem::DisplayBlockingDialog(
        VQStd::string_view title, VQStd::string_view message, const VQStd::vector<VQStd::string>& options) const
    {
        // The mode is passed on as a flag, so with dialogs off the platform function is still
        // called and has to honour it.
        return Platform::DisplayBlockingDialog(m_mode != DialogMode::Off, title, message, options);
    }

    VQStd::string NativeUISystem::DisplayOkDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const
    {
        // Returns before the option list is built. The empty string means no choice, the same as
        // an unanswered dialog.
        if (m_mode == DialogMode::Off)
        {
            return {};
        }
        VQStd::vector<VQStd::string> options{ "OK" };
        if (showCancel)
        {
            options.push_back("Cancel");
        }
        return DisplayBlockingDialog(title, message, options);
    }

    VQStd::string NativeUISystem::DisplayYesNoDialog(VQStd::string_view title, VQStd::string_view message, bool showCancel) const
    {
        if (m_mode == DialogMode::Off)
        {
            return {};
        }
        VQStd::vector<VQStd::string> options{ "Yes", "No" };
        if (showCancel)
        {
            options.push_back("Cancel");
        }
        return DisplayBlockingDialog(title, message, options);
    }

    AssertDialogResult NativeUISystem::DisplayAssertDialog(VQStd::string_view message) const
    {
        if (m_mode == DialogMode::Off)
        {
            return AssertDialogResult::NoChoice;
        }
        // These option texts must match the comparisons below exactly, because the answer is
        // recognised by its text alone.
        const VQStd::string answer = DisplayBlockingDialog("Assert Failed!", message, { "Ignore", "Ignore All", "Break" });
        if (answer == "Ignore")
        {
            return AssertDialogResult::Ignore;
        }
        if (answer == "Ignore All")
        {
            return AssertDialogResult::IgnoreAll;
        }
        if (answer == "Break")
        {
            return AssertDialogResult::Break;
        }
        // An empty or unknown answer ends here, so a dialog that reports no option is never taken
        // for Ignore or Break.
        return AssertDialogResult::NoChoice;
    }
} // namespace VQ::NativeUI
