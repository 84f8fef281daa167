/*
 * Answers the viewport UI bus for one viewport id from construction to destruction, giving out ids
 * from one counter and turning requests into short text lines. Cluster requests and switcher or
 * border requests go to separate logs, so a test can compare each sequence by itself. Presses
 * travel through two events: code under test connects its handler by registering it, and a test
 * signals the event directly or through PressButton. Clusters all share one press event, and so do
 * switchers, so a handler can tell presses apart only by button id.
 */
#pragma once
// Stands in for a viewport's overlay manager in component-mode tests: it
// writes the border and visibility requests it gets into one log and keeps
// the border's back-button callback and the switcher's button handlers, so a
// test can press them.

#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <string>
#include <vector>

namespace VqTest
{
    class ViewportUiRecorder : public VqToolsFramework::ViewportUi::ViewportUiRequestBus::Handler
    {
    public:
        using ClusterId = VqToolsFramework::ViewportUi::ClusterId;
        using SwitcherId = VqToolsFramework::ViewportUi::SwitcherId;
        using ButtonId = VqToolsFramework::ViewportUi::ButtonId;
        using TextFieldId = VqToolsFramework::ViewportUi::TextFieldId;
        using Alignment = VqToolsFramework::ViewportUi::Alignment;

        explicit ViewportUiRecorder(int viewportId = VqToolsFramework::ViewportUi::DefaultViewportId) { BusConnect(viewportId); }
        ~ViewportUiRecorder() override { BusDisconnect(); }

        // The counter is raised before use and shared by clusters, switchers, buttons and text
        // fields, so ids start at 1 and do not collide. A cluster made first gets 1 and its two
        // buttons get 2 and 3.
        ClusterId CreateCluster(Alignment) override { return ClusterId(++m_lastId); }
        SwitcherId CreateSwitcher(Alignment) override { return SwitcherId(++m_lastId); }
        void SetClusterActiveButton(ClusterId clusterId, ButtonId buttonId) override
        {
            m_clusterLog.push_back("active " + std::to_string(clusterId.Value()) + " " + std::to_string(buttonId.Value()));
        }
        // Accepted without a log line, so disabling a button cannot be checked through this
        // recorder.
        void SetClusterDisableButton(ClusterId, ButtonId, bool) override {}
        void ClearClusterActiveButton(ClusterId clusterId) override { m_clusterLog.push_back("clear " + std::to_string(clusterId.Value())); }
        void SetSwitcherActiveButton(SwitcherId, ButtonId buttonId) override { m_log.push_back("highlight " + std::to_string(buttonId.Value())); }
        void SetSwitcherDisableButton(SwitcherId, ButtonId, bool) override {}
        void SetClusterButtonLocked(ClusterId, ButtonId buttonId, bool locked) override
        {
            m_clusterLog.push_back("locked " + std::to_string(buttonId.Value()) + (locked ? " on" : " off"));
        }
        void SetClusterButtonTooltip(ClusterId, ButtonId buttonId, const VQStd::string& tooltip) override
        {
            m_clusterLog.push_back("tooltip " + std::to_string(buttonId.Value()) + " " + tooltip.c_str());
        }
        void SetSwitcherButtonTooltip(SwitcherId, ButtonId buttonId, const VQStd::string& tooltip) override
        {
            m_log.push_back("tooltip " + std::to_string(buttonId.Value()) + " " + tooltip.c_str());
        }
        ButtonId CreateClusterButton(ClusterId, const VQStd::string& icon) override
        {
            const ButtonId buttonId(++m_lastId);
            // The id is part of the entry, so expected strings depend on how many things were
            // created before this button.
            m_clusterLog.push_back("button " + std::to_string(buttonId.Value()) + " " + icon.c_str());
            return buttonId;
        }
        ButtonId CreateSwitcherButton(SwitcherId, const VQStd::string& icon, const VQStd::string& name) override
        {
            const ButtonId buttonId(++m_lastId);
            // The name comes before the icon here, while a cluster button, which has no name, logs
            // only its icon.
            m_log.push_back("button " + std::to_string(buttonId.Value()) + " " + name.c_str() + " " + icon.c_str());
            return buttonId;
        }
        // The cluster id is ignored: a handler registered for one cluster hears the presses of
        // every cluster.
        void RegisterClusterEventHandler(ClusterId, VQ::EventHandler<ButtonId>& handler) override { handler.Connect(m_clusterPressed); }
        void RegisterSwitcherEventHandler(SwitcherId, VQ::EventHandler<ButtonId>& handler) override { handler.Connect(m_switcherPressed); }
        void RemoveCluster(ClusterId clusterId) override { m_clusterLog.push_back("remove " + std::to_string(clusterId.Value())); }
        void RemoveSwitcher(SwitcherId) override { m_log.push_back("remove switcher"); }
        void RemoveSwitcherButton(SwitcherId, ButtonId buttonId) override { m_log.push_back("remove " + std::to_string(buttonId.Value())); }
        void SetClusterVisible(ClusterId clusterId, bool visible) override
        {
            // Visibility goes to m_log and not to m_clusterLog, which keeps its order relative to
            // switcher and border requests visible.
            m_log.push_back("cluster " + std::to_string(clusterId.Value()) + (visible ? " shown" : " hidden"));
        }
        void SetSwitcherVisible(SwitcherId, bool visible) override { m_log.push_back(visible ? "switcher shown" : "switcher hidden"); }
        void SetClusterGroupVisible(const VQStd::vector<ClusterId>& clusters, bool visible) override
        {
            // Writes one line per cluster in the order given, so an empty list leaves no trace.
            for (ClusterId clusterId : clusters)
            {
                SetClusterVisible(clusterId, visible);
            }
        }
        TextFieldId CreateTextField(const VQStd::string&, const VQStd::string&, VqToolsFramework::ViewportUi::TextFieldValidationType) override
        {
            return TextFieldId(++m_lastId);
        }
        void SetTextFieldText(TextFieldId, const VQStd::string&) override {}
        void RegisterTextFieldCallback(TextFieldId, VQ::EventHandler<VQStd::string>&) override {}
        void RemoveTextField(TextFieldId) override {}
        void SetTextFieldVisible(TextFieldId, bool) override {}
        void CreateViewportBorder(const VQStd::string& title, VQStd::optional<VQStd::function<void()>> backButtonCallback) override
        {
            m_log.push_back(std::string("border ") + title.c_str() + (backButtonCallback ? " with back button" : ""));
            m_borderVisible = true;
            // A border made without a callback also drops the one left by an earlier border, so a
            // later press cannot run it.
            m_backButton = backButtonCallback ? *backButtonCallback : nullptr;
        }
        bool GetViewportBorderVisible() const override { return m_borderVisible; }
        void ChangeViewportBorderText(const VQStd::string& title) override { m_log.push_back(std::string("border text ") + title.c_str()); }
        void RemoveViewportBorder() override
        {
            m_log.push_back("border removed");
            m_borderVisible = false;
            // Once the border is gone, a press on the back button has nothing to call.
            m_backButton = nullptr;
        }
        void PressButton(ClusterId, ButtonId buttonId) override { m_clusterPressed.Signal(buttonId); }
        void PressButton(SwitcherId, ButtonId buttonId) override { m_switcherPressed.Signal(buttonId); }

        //! As the overlay does: the border goes first, then the callback runs.
        void PressBackButton()
        {
            // Copied first, because removing the border clears m_backButton and the callback would
            // be lost. The copy also stays valid if the callback creates a new border and so
            // replaces the member while it runs.
            const VQStd::function<void()> callback = m_backButton;
            RemoveViewportBorder();
            if (callback)
            {
                callback();
            }
        }

        // Grows until a test clears it; removing the border or the switcher adds a line and erases
        // none.
        std::vector<std::string> m_log;
        bool m_borderVisible = false;
        VQStd::function<void()> m_backButton;
        // Not lowered when something is removed, so an id is not given out twice by the same
        // recorder.
        VQ::u64 m_lastId = 0;
        VQ::Event<ButtonId> m_switcherPressed;
        //! Cluster requests, apart from the visibility ones of m_log.
        std::vector<std::string> m_clusterLog;
        VQ::Event<ButtonId> m_clusterPressed;
    };
} // namespace VqTest
